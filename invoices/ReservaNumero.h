#pragma once
// Claiming the next free invoice number of an emitter. Several terminals
// (processes, or threads with their own attachments) claim from one database
// at the same time; no number may ever reach two invoices.
//
// The claim is one UPDATE ... RETURNING in a short transaction of its own on
// the given connection, committed at once, whatever transaction the program
// holds open on that connection (a later rollback of that one cannot undo
// the claim). Its outer condition re-tests status 1 and the emitter on the
// very row the sub-select chose, so a row another claimer holds is never
// overwritten: the second claimer of a row waits (at most
// kEsperaLinhaSegundos) for the first one's commit, gets an update conflict,
// rolls back and tries again in a new transaction, where the row is no
// longer free. No monitoring query is made (such a query needs an answer from
// every attachment of the database and stalls behind busy ones).
#include <QString>
#include <functional>

namespace vek::db { class Conexao; }

namespace vek::sequencia {

// Status of a free number.
inline constexpr int kStatusLivre = 1;
// Reservation tokens lie in -999,999,998 .. -2: never a real status (1..99,
// the transmission's -1) nor 0.
inline constexpr qint64 kMenorToken = -999'999'998;
inline constexpr qint64 kMaiorToken = -2;
// Attempts of one claim when other claimers keep taking the chosen row. Each
// lost attempt means another claimer got a number; with eight claimers on one
// row at every attempt, 200 losses in a row have a chance of about 1e-12.
inline constexpr int kMaxTentativas = 200;
// Seconds one attempt waits for a row another transaction holds (the engine
// counts whole seconds: between none and this).
inline constexpr int kEsperaLinhaSegundos = 1;

struct NumeroReservado {
    QString numero;     // 9 digits; empty when the emitter had no free number
    QString serie;
    qint64 token = 0;   // the row's status after the claim
    int tentativas = 0; // attempts used (1 without contention)
    bool valido() const { return !numero.isEmpty(); }
};

// The process's one generator for claims: std::mt19937 seeded once from the
// system's entropy source, never reseeded (two machines reseeding from the
// clock at the same second would draw the same tokens). Thread-safe.
qint64 sorteiaToken();
// 0 .. limite-1 from the same generator (limite > 0).
int sorteia(int limite);
// The random wait before a claim: sorteia(324) x sorteia(18) milliseconds,
// drawn in that order (0 .. 5,491 ms).
int sorteiaEsperaMs();

// Waits before a claim; replaceable so that tests and the benchmark do not
// sleep. Receives the milliseconds drawn.
using Espera = std::function<void(int ms)>;
// The program's wait: on the thread of the windows, an event loop that keeps
// repainting but holds user input back (no click can start a second issue
// meanwhile); elsewhere a plain sleep.
void esperaPadrao(int ms);

// Claims the lowest free number (status 1) of the emitter that no invoice of
// the emitter already carries, marking it with `token`. Empty result when
// there is none. Update conflicts are retried up to `maxTentativas` times;
// after a lost row a retry may skip a few free numbers at random (claimers
// that lost the same row would otherwise all go for the next one together),
// so under contention a claim can take a number just above the lowest free
// one, which the next claim then takes. The last conflict, a conflict with an
// open transaction of this same connection (the program's own unit of work
// holds the row), or any other database error is thrown (vek::db::Erro) with
// nothing marked.
NumeroReservado reservaNumero(vek::db::Conexao &conexao, const QString &codEmitente, qint64 token,
                              int maxTentativas = kMaxTentativas);

} // namespace vek::sequencia
