#pragma once
// Every process that opens the database (program, updater, tools, a local
// server) must use one engine configuration: SuperClassic, so that several
// processes share the file, and one lock folder, so that their lock managers
// coordinate. The configuration root lives in the program folder.
#include <QString>

namespace vek::db {

struct RaizFirebird {
    QString raiz;  // <program folder>/firebird
    QString trava; // <program folder>/firebird/lock
};

// Creates (when missing) firebird.conf, a real copy of the character-set
// module (a link is not enough: the engine then loses WIN1252) and the lock
// folder. Throws std::runtime_error when the folder cannot be written.
RaizFirebird preparaRaizFirebird(const QString &pastaPrograma);

// Prepares the root and points FIREBIRD / FIREBIRD_LOCK at it. Must run before
// the first database call of the process: the engine reads them once. Only the
// first call of a process sets them; later calls return the root in use.
RaizFirebird configuraFirebird(const QString &pastaPrograma);

} // namespace vek::db
