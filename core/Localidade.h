#pragma once
// The program's Brazilian conventions: numbers with "," for decimals and "."
// for thousands, dates as dd/MM/yyyy, no currency symbol; and Qt's own
// dialogs (file chooser, print dialog, context menus) in Portuguese.
void configuraLocalidade();
