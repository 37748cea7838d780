#pragma once
// The program's Brazilian conventions: numbers with "," for decimals and "."
// for thousands, dates as dd/MM/yyyy, no currency symbol.
void configuraLocalidade();
