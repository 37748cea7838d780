#pragma once
// The built-in account (USUARIOS code 0, profile 0). Its login name and its
// password are settings, not constants: VEKOFFLINE_LOGIN_MESTRE and
// VEKOFFLINE_SENHA_MESTRE in the environment, else the installation defaults
// ("ZURIDO" and the password whose hash the shipped row holds). The password
// is never logged. Whether the account may log in is decided by the row it
// matches (code 0), not by these names, so changing a setting opens nothing.
#include <QString>

QString loginMestre();      // trimmed, upper case
QString senhaMestre();
constexpr int CodUsuarioMestre = 0;
