#pragma once
// The program folder: where the INI, the log, Dados/, Backup/, Temp/ and the
// Firebird configuration root live. It is the executable's folder, or
// VEKOFFLINE_HOME when that is set (tests and `make run`).
#include <QString>

namespace vek::sys {

// Absolute path, without a trailing separator.
QString pastaPrograma();
// pastaPrograma() joined with a relative path ("Dados/VEKOFFLINE.GDB").
QString caminhoNaPasta(const QString &relativo);

} // namespace vek::sys
