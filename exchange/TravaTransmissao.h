#pragma once
// The lock of one emitter's transmission run over every terminal (processes
// on one database file, or terminals of a server).
//
// The lock is a row of PARAMETROS inserted, and never committed, by a
// transaction held for the whole run: a second run of the same emitter finds
// the key taken (the primary key makes it wait for the holder) and gives up
// after a bounded wait. Nobody else ever sees the row, so nothing else is held
// up: not the emitter's row (a number reception, an emitter edit), not the
// parameters, and the parameters' checksum never covers it. The row goes with
// the transaction: at the end of the run, when the program ends, and when the
// holder's process or connection dies (the engine takes a dead process's
// transaction for dead).
//
// A dead terminal on this machine (embedded engine) is noticed by the engine's
// lock manager only when it probes the processes: at its deadlock scan (every
// DeadlockTimeout, 10 s) and when a bounded wait runs out. At the end of a
// wait it refuses the waiter first and probes after, so the first run after a
// terminal died would be refused; which way a wait ends depends on the load.
// A refused wait is therefore followed by one more attempt without waiting,
// which finds the dead terminal's lock gone and a live one still there.
#include <QString>
#include <memory>

namespace vek::db { class Conexao; class Transacao; }

// Seconds a run waits for another run's lock (the engine counts whole
// seconds: the wait ends between one second less and this).
inline constexpr int kEsperaTrava = 2;

class TravaTransmissao {
public:
    // Taken at construction, waiting at most `esperaMaxima` seconds (0: no
    // wait and no second attempt); held until destruction.
    TravaTransmissao(vek::db::Conexao &conexao, const QString &codEmitente, int esperaMaxima = kEsperaTrava);
    ~TravaTransmissao();
    TravaTransmissao(const TravaTransmissao &) = delete;
    TravaTransmissao &operator=(const TravaTransmissao &) = delete;

    // False when another run (any terminal) holds it.
    bool Obtida() const { return m_obtida; }

    // The PARAMETROS key of an emitter's lock: "Transmissao:" and 16
    // hexadecimal digits of the code's SHA-1 (an emitter code is up to 40
    // characters, the key 30). Two emitters sharing a key would only take
    // turns.
    static QString Chave(const QString &codEmitente);

private:
    bool tenta(vek::db::Conexao &conexao, const QString &chave, int espera);

    std::unique_ptr<vek::db::Transacao> m_transacao;
    bool m_obtida = false;
};
