#pragma once
// One run of the updater Quorvel: "<operation> <program code> [date]".
//
//   operation  0 news, 1 help texts (date: optional, the last update to
//              ask from), 2 good-payer index
//   program    1 MULVETA (MULVETA.ini), 3 ROPLI (ROPLI.ini),
//              21 VEKOFFLINE (VEKOFFLINE.ini)
//
// No window, no box: everything goes to QuorvelLog.txt (mirrored to the log
// viewer). Exit codes: 0 done; 1 failed (logged: arguments, unknown program,
// library missing, service or answer failure); 2 settings file or database
// could not be opened (the run stops at once, without its closing line);
// 143 ended by a stop signal (SIGTERM, SIGINT, SIGHUP; the log names it).
#include <QString>
#include <QStringList>

namespace vek::quorvel {

namespace CodigoQuorvel {
constexpr int Ok = 0;
constexpr int Falha = 1;
constexpr int SemBase = 2;
constexpr int Interrompido = 143;
} // namespace CodigoQuorvel

class TdmQuorvel;

// The run in the program folder `pasta`; the log component must be
// installed. argumentos: without the program name.
int executaQuorvel(const QStringList &argumentos, const QString &pasta);

// The data module of the run in progress (null when none): the stop
// signal's handler closes its connection before the process ends.
TdmQuorvel *dmQuorvel();

// Ends the run at once on the stop signal `sinal`: rolls back and
// disconnects, writes the closing lines (naming the signal) and leaves the
// process with CodigoQuorvel::Interrompido.
[[noreturn]] void interrompeQuorvel(int sinal);

} // namespace vek::quorvel
