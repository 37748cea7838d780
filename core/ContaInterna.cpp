/*
 * Answers each call from the environment with a fixed fallback; the login is trimmed and
 * upper-cased, the password taken exactly as set.
 */
#include "ContaInterna.h"

QString loginMestre()
{
    const QString ambiente = qEnvironmentVariable("VEKOFFLINE_LOGIN_MESTRE").trimmed().toUpper();
    return ambiente.isEmpty() ? QStringLiteral("ZURIDO") : ambiente;
}

QString senhaMestre()
{
    const QString ambiente = qEnvironmentVariable("VEKOFFLINE_SENHA_MESTRE");
    return ambiente.isEmpty() ? QStringLiteral("VEKOFFLINE") : ambiente;
}
