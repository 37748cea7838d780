#pragma once
// The database administrator's password. It is a setting, not a constant:
// VEKOFFLINE_SENHA_BANCO in the environment, else the first line of
// firebird/senha in the program folder, else the installation default. Never
// logged, never put on a command line. A password file that group or others
// may read is refused: vek::sys::SegredoExposto (platform/system/
// ArquivoPrivado.h) names it and the command that mends it (both readers
// below).
#include "platform/db/Conexao.h"

#include <QString>

QString senhaAdministradorBanco();
QString usuarioAdministradorBanco(); // "SYSDBA"
// An attachment to the file as the administrator (the maintenance tools').
vek::db::ParametrosConexao credenciaisAdministrador(const QString &banco);

// The password of the backup archives. A setting, not a constant:
// VEKOFFLINE_SENHA_BACKUP in the environment, else the first line of
// senha_backup in the program folder, else the installation default, which
// opens every archive written so far (it must never change between versions).
QString senhaArquivoBackup();
