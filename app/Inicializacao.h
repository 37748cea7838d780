#pragma once
// The program body: locale, single instance, the data modules and the main
// window in their fixed order, and the message loop when the login was
// accepted. Returns the process's exit code.
class QApplication;

int executaPrograma(QApplication &app);
