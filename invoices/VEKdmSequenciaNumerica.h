#pragma once
// TdmSequenciaNumerica: the store of pre-authorised invoice numbers
// (SEQUENCIA_NUMERICA): receiving ranges, claiming the next free number for
// an issue, moving numbers through their statuses, cancelling ranges,
// counting free batches and keeping each row's checksum URXCRC current; plus
// the two EMITENTE operations the sequence service's answers need.
//
// Statuses: 1 free; a negative token (-999,999,998 .. -2) reserved by one
// claim; 2 used; 3 cancelled on the user's request; 5 / 6 used / cancelled
// and transmitted; 7 number of a corrupt invoice; 9 cancelled by the tax
// office; 99 transient (repair); -1 transmitted while neither 2 nor 3.
//
// Everything runs on the main connection. The claim always commits in a
// short transaction of its own. The other writes are units of work
// (UnidadeTrabalho): they join the program's open transaction when there is
// one (a caller's rollback takes them along, instead of them rolling back
// the caller's work), and otherwise commit by themselves.
#include "ReservaNumero.h"
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class TdmPrincipal;
class TEmitente;
class TSequenciaNumerica;
namespace vek::db { class Transacao; }

class TdmSequenciaNumerica {
public:
    // The invoice store's status change (TdmNotaFiscal.AtualizaStatusNota):
    // number, series, status, cancellation date ("dd/MM/yyyy"; empty: today).
    using AtualizaStatusNota = std::function<void(const QString &numero, const QString &serie,
                                                  const QString &status, const QString &dataCancelamento)>;

    // Null: the process's main data module (dmPrincipal()) at each call.
    explicit TdmSequenciaNumerica(TdmPrincipal *dm = nullptr);

    // Checksum of the current emitter's row; errors are logged.
    void GravaURXCRCSequencia(const QString &numero, const QString &serie);
    // The stored checksum of the current emitter's row matches it; false when
    // there is no such row or on an error (logged).
    bool VerificaURXCRCSequencia(const QString &numero, const QString &serie);
    // The checksum of a number this store claimed, checked against the row
    // as it stood before the claim (free, status 1): the claim changes the
    // status only, so a row changed by anything else fails. False when the
    // number is not this store's open claim, has no row, or on an error
    // (logged).
    bool VerificaURXCRCNumeroReservado(const QString &numero, const QString &serie);

    // Claims the lowest free number of the current emitter that no invoice of
    // the emitter carries: after a random wait (through DefineEspera), in a
    // transaction of its own that commits at once. The empty text when there
    // is none. Any failure (a lost connection, an engine error, a row held
    // too long) is logged and raised again with nothing claimed; `numero`
    // keeps what it held.
    void ReservaProximoNumero(QString &numero);
    // Series of the current emitter's number (the series this store claimed
    // it in, when it did); errors are logged and leave `serie` as it was.
    void ObtemSerieNumero(const QString &numero, QString &serie);
    // Give-backs: both change the row only while it still holds this store's
    // own claim (its token, or 2 once the claim was marked used, for
    // RestauraStatusNumero), so a number another terminal claimed after an
    // earlier give-back is never freed. LiberaNumero sets 1 without touching
    // DATA_ALTERACAO and lets errors reach the caller; RestauraStatusNumero
    // sets the status with today's date, logs and reads the status back, and
    // logs its errors.
    void LiberaNumero(const QString &numero, const QString &serie);
    void RestauraStatusNumero(int status, const QString &numero, const QString &serie);
    // The transmission rule: 2 becomes 5, 3 becomes 6, anything else takes
    // `status`; DATA_ALTERACAO today. The row is the given emitter's.
    void AtualizaStatusNumero(int status, const QString &numero, const QString &serie, const QString &codEmitente);
    // Today as DATA_ALTERACAO of every free number of the current emitter.
    void AtualizaDataNumerosLivres();
    // Cancels the current emitter's numbers inicio..fim (integers, as text).
    // With the ex-officio mark (not blank) every number of the range gets 9;
    // without it only free numbers get 3, and the invoices carrying those
    // numbers get 9 through the invoice store (DefineAtualizaStatusNota).
    // A used number and its invoice are never touched by a user's
    // cancellation. The date: `dataCancelamento` ("dd/MM/yyyy" or ISO
    // "yyyy-MM-dd", a time after it ignored), or today when blank. True when
    // some row changed. Errors reach the caller.
    bool CancelaFaixa(const QString &inicio, const QString &fim, const QString &dataCancelamento,
                      const QString &exOficio);
    // Inserts the number with its checksum. Dates as in CancelaFaixa; a
    // duplicate or an unreadable value reaches the caller.
    void InsereSequencia(const TSequenciaNumerica &sequencia);
    // Undoes a reception: deletes the batch's free numbers of the current
    // emitter (numbers already used or cancelled stay). True when rows went.
    bool ExcluiSequenciaPorGUID(const QString &guid);
    // Deletes the current emitter's number (every series); false (logged) on
    // an error.
    bool ExcluiNumeroSequencia(const QString &numero);
    // Deletes the number row an invoice carries: that emitter's row of the
    // number and series (every series when `serie` is empty), never another
    // emitter's row of the same number. No row is no error (the purge may
    // have removed it). Joins the open unit; errors reach the caller. Rows
    // deleted.
    int ExcluiNumeroNota(const QString &numero, const QString &serie, const QString &codEmitente);

    // Claims whose claimer died (killed, power cut) stay marked for ever.
    // Run only while no other attachment exists (nobody can be half-way
    // through an issue): every row still holding a claim token (any
    // emitter) goes back to free (1) when no invoice of its emitter carries
    // the number, and becomes used (2) when one does (the invoice was stored,
    // the claimer died before marking it). This store's own open claims are
    // left alone. Each changed row gets its checksum. One unit; errors reach
    // the caller.
    struct ReservasResolvidas {
        int liberadas = 0;
        int usadas = 0;
    };
    ReservasResolvidas ResolveReservasAbandonadas();
    // 0: a free number of any emitter exists; 1: the number and series exist
    // (any emitter); 2: the current emitter has an issued invoice not yet
    // transmitted; 3: `codEmitente` has free numbers. Any other mode: false.
    bool VerificaExistencia(int modo, const QString &codEmitente, const QString &numero, const QString &serie);
    // Number of batches of the current emitter with free numbers; the lowest
    // and highest free number and the identifier of the oldest batch go to
    // the outs (untouched when there is none). Oldest: the earliest request
    // date, then the lowest identifier as a number ("9" before "10").
    int ObtemLotesDisponiveis(qint64 &inicio, qint64 &fim, qint64 &idLote);
    // The current emitter's free numbers of the batch as runs of consecutive
    // numbers (first, last), in ascending order: a range cancelled at the
    // department must never take a used number in a gap with it.
    QList<std::pair<qint64, qint64>> FaixasLivresDoLote(qint64 idLote);
    // The current emitter, or null when it has no row.
    std::unique_ptr<TEmitente> ObtemEmitente();
    // Overwrites the emitter's row from the service's data (the state
    // registrations stay), marks it not updated online and refreshes its
    // checksum.
    void AtualizaEmitente(const TEmitente &emitente);
    // Rows of EMITENTE (an int), or `padrao` when the count gives no row.
    QVariant ContaEmitentes(int padrao);

    // The wait before a claim (default vek::sequencia::esperaPadrao).
    void DefineEspera(vek::sequencia::Espera espera);
    void DefineAtualizaStatusNota(AtualizaStatusNota atualiza);

private:
    struct Reserva {
        QString emitente;
        QString numero;
        QString serie;
        qint64 token = 0;
    };

    TdmPrincipal &dm() const;
    QString emitenteAtual() const;
    int indiceReserva(const QString &emitente, const QString &numero, const QString &serie) const;
    // Refreshes one row's checksum inside `t`; errors are logged, never raised.
    void gravaURXCRCNaTransacao(vek::db::Transacao &t, const QString &codEmitente, const QString &numero,
                                const QString &serie);

    TdmPrincipal *m_dm;
    vek::sequencia::Espera m_espera;
    AtualizaStatusNota m_atualizaStatusNota;
    QList<Reserva> m_reservas; // this store's claims not yet given back
};

// The process-wide instance (set by the program body and by test fixtures).
TdmSequenciaNumerica *dmSequenciaNumerica();
void defineDmSequenciaNumerica(TdmSequenciaNumerica *dm);
