#pragma once
// Every process that opens the database (program, updater, tools, a local
// server) must use one engine configuration: SuperClassic, so that several
// processes share the file, and one lock folder, so that their lock managers
// coordinate. The configuration root lives in the program folder.
#include <QByteArray>
#include <QString>

namespace vek::db {

struct RaizFirebird {
    QString raiz;  // <program folder>/firebird (in the user's runtime folder
                   // when that path holds "$(", which the engine would expand)
    QString trava; // <program folder>/firebird/lock
};

// What the program may choose of the engine's configuration.
struct OpcoesFirebird {
    static constexpr int kTempoLimiteConexaoPadrao = 15;
    // Seconds a connection to a server may take before it is given up (a
    // server that accepts and never answers would otherwise hold the start
    // for the engine's 180 s). Values outside 1..3600 give the default.
    int tempoLimiteConexao = kTempoLimiteConexaoPadrao;
};

// The text of firebird.conf for these options.
QByteArray conteudoFirebirdConf(const OpcoesFirebird &opcoes = {});

// Creates (when missing) and repairs firebird.conf (anything else in its
// place, or other content, is replaced by ours; a folder that holds files is
// refused), a real copy of the character-set module (a link is not enough:
// the engine then loses WIN1252) and the lock folder. Throws
// std::runtime_error, with the path and the reason, when the folder cannot be
// made right.
RaizFirebird preparaRaizFirebird(const QString &pastaPrograma, const OpcoesFirebird &opcoes = {});

// Prepares the root and points FIREBIRD / FIREBIRD_LOCK at it. Must run before
// the first database call of the process: the engine reads them once. Only the
// first call of a process sets them; later calls return the root in use.
// It also keeps the engine from shutting itself down on SIGTERM / SIGINT
// (recusaDesligamentoPorSinal).
RaizFirebird configuraFirebird(const QString &pastaPrograma, const OpcoesFirebird &opcoes = {});

// The engine's client catches SIGTERM and SIGINT and then detaches every
// database behind the program's back, which runs on with dead connections.
// This installs the program's own handlers (vek::sys::instalaSinaisEncerramento)
// before the engine's and makes the engine refuse a shutdown whose reason is a
// signal: the program ends itself instead. Once per process.
void recusaDesligamentoPorSinal();

} // namespace vek::db
