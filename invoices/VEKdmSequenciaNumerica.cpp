/*
 * Hands out the emitter's invoice numbers from SEQUENCIA_NUMERICA and keeps each row's status,
 * date and checksum in step. A claim puts a random token in COD_STATUS and is remembered in
 * m_reservas; it ends when the number is given back, restored, moved to a status other than 2 or
 * deleted. Methods that change a row do so in a UnidadeTrabalho and recompute URXCRC after the
 * change and before confirma(), so both are confirmed together; m_reservas is touched only after
 * that. The rest receives batches, cancels ranges, reports the free numbers and maintains the
 * EMITENTE row.
 */
#include "VEKdmSequenciaNumerica.h"
#include "LeituraTexto.h"
#include "core/MensagensErro.h"
#include "core/Relogio.h"
#include "core/URXFWUtils.h"
#include "core/UnidadeTrabalho.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKUtils.h"
#include "core/VEKobjEmitente.h"
#include "core/VEKobjSequenciaNumerica.h"
#include "log/ConfigApp.h"
#include "log/Log.h"
#include "platform/db/Consulta.h"
#include "platform/text/FormatoBr.h"
#include <QCoreApplication>
#include <QRegularExpression>
#include <optional>
#include <stdexcept>

using namespace vek;

namespace {

TdmSequenciaNumerica *g_dmSequenciaNumerica = nullptr;

using vek::notas::leInteiro;

// Dates of the service's answers and of the program: "dd/MM/yyyy" or ISO
// "yyyy-MM-dd", each possibly followed by a time, which is ignored. Explicit
// formats, so the reading does not depend on the machine's settings.
QDate leData(const QString &texto)
{
    const QString t = texto.trimmed();
    // Only the captured date goes on to be read: "2024-03-05T10:20:00" is read as "2024-03-05".
    static const QRegularExpression kIso(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?:[T ].*)?$"));
    static const QRegularExpression kBr(QStringLiteral("^(\\d{1,2}/\\d{1,2}/\\d{4})(?:\\s.*)?$"));
    QDate d;
    if (const auto m = kIso.match(t); m.hasMatch())
        d = QDate::fromString(m.captured(1), Qt::ISODate);
    else if (const auto m = kBr.match(t); m.hasMatch())
        d = text::leData(m.captured(1));
    // Text that fits neither pattern leaves d invalid, so blank text, a malformed date and an
    // impossible one such as 2024-02-30 all end here. Callers that accept a blank date must test
    // for it first, as CancelaFaixa does.
    if (!d.isValid())
        throw EDataInvalida(texto, false);
    return d;
}

// Brings a typed number to the nine-digit form of NUMERO_NOTA: "123" becomes "000000123". The
// column is compared as text, so a number without its zeros would match no row and would sort
// wrongly in a range.
QString numero9(const QString &texto) { return PreencheZerosEsquerda(leInteiro(texto), 9); }

// A log line whose text starts right after the date (no " - " between).
void escreveLinhaLog(const QString &resto)
{
    if (TConfigApp *config = log::atual())
        config->WriteArqLog(text::formataDataHora(QDateTime::currentDateTime()) + resto);
}

// Pending events run here, so a handler may call this store again before the call returns. The
// methods below call it only after their own unit is confirmed, or with none of their own open;
// called between a row's change and its checksum, it would let other code in halfway.
void processaMensagens() { QCoreApplication::processEvents(); }

// The checksum is taken from the whole row, so the code that stores it and the two methods that
// verify it share this one SELECT and read the same columns.
const QString kSelectLinha = QStringLiteral(
    "SELECT * FROM SEQUENCIA_NUMERICA "
    "WHERE COD_EMITENTE = :COD_EMITENTE AND NUMERO_NOTA = :NUMERO_NOTA AND SERIE_NOTA = :SERIE_NOTA "
    "ORDER BY COD_EMITENTE, SEQUENCIA_NUMERICA_GUID, NUMERO_NOTA");

} // namespace

TdmSequenciaNumerica *dmSequenciaNumerica() { return g_dmSequenciaNumerica; }
void defineDmSequenciaNumerica(TdmSequenciaNumerica *dm) { g_dmSequenciaNumerica = dm; }

TdmSequenciaNumerica::TdmSequenciaNumerica(TdmPrincipal *dm) : m_dm(dm) {}

// The module given at construction wins; otherwise the process-wide one is looked up at each call,
// so this object may be built before it. With neither, the caller gets an exception instead of a
// null reference.
TdmPrincipal &TdmSequenciaNumerica::dm() const
{
    TdmPrincipal *p = m_dm ? m_dm : dmPrincipal();
    if (!p)
        throw std::logic_error("dmPrincipal ainda não existe");
    return *p;
}

QString TdmSequenciaNumerica::emitenteAtual() const { return dm().CodEmitenteAtual(); }

// Replaces the pause ReservaProximoNumero makes before a claim; an empty function brings back the
// default pause.
void TdmSequenciaNumerica::DefineEspera(sequencia::Espera espera) { m_espera = std::move(espera); }

// CancelaFaixa needs this callback for a cancellation by the user and refuses to start without it.
void TdmSequenciaNumerica::DefineAtualizaStatusNota(AtualizaStatusNota atualiza)
{
    m_atualizaStatusNota = std::move(atualiza);
}

// Finds the newest claim of this store for the emitter, number and series, or -1. The texts must
// be equal: "123" does not find "000000123". The index holds only until m_reservas changes, so
// callers must not keep it across a removal or an addition.
int TdmSequenciaNumerica::indiceReserva(const QString &emitente, const QString &numero, const QString &serie) const
{
    for (int i = m_reservas.size() - 1; i >= 0; --i) {
        const Reserva &r = m_reservas[i];
        if (r.emitente == emitente && r.numero == numero && r.serie == serie)
            return i;
    }
    return -1;
}

// ---- Checksum ------------------------------------------------------------------

void TdmSequenciaNumerica::gravaURXCRCNaTransacao(db::Transacao &t, const QString &codEmitente,
                                                  const QString &numero, const QString &serie)
{
    // Works in the caller's transaction, so it reads the change the caller has just made and is
    // confirmed or undone with it. It must therefore come after the caller's UPDATE or INSERT and
    // before confirma(). An error is logged and goes no further; the caller carries on.
    try {
        QString crc;
        {
            // The inner block ends the reading query before the same row is updated.
            db::Consulta q(t, kSelectLinha);
            q.define(QStringLiteral("COD_EMITENTE"), codEmitente)
                .define(QStringLiteral("NUMERO_NOTA"), numero)
                .define(QStringLiteral("SERIE_NOTA"), serie);
            q.executa();
            // No such row, for instance a number deleted meanwhile: there is nothing to sign.
            if (!q.proxima())
                return;
            crc = TURXUtils::CalculaURXCRC(TURXLinha::daConsulta(q));
        }
        db::Consulta u(t, QStringLiteral("UPDATE SEQUENCIA_NUMERICA SET URXCRC = :URXCRC "
                                         "WHERE COD_EMITENTE = :COD_EMITENTE AND NUMERO_NOTA = :NUMERO_NOTA "
                                         "AND SERIE_NOTA = :SERIE_NOTA"));
        u.define(QStringLiteral("URXCRC"), crc)
            .define(QStringLiteral("COD_EMITENTE"), codEmitente)
            .define(QStringLiteral("NUMERO_NOTA"), numero)
            .define(QStringLiteral("SERIE_NOTA"), serie);
        u.executa();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{7841192F-8057-4881-8EA6-87AA583E0456}", e);
    }
}

// For callers that have no transaction at hand: wraps the calculation in a unit of its own for the
// current emitter. Errors are logged, and pending events run whether it worked or not.
void TdmSequenciaNumerica::GravaURXCRCSequencia(const QString &numero, const QString &serie)
{
    try {
        UnidadeTrabalho u(dm());
        gravaURXCRCNaTransacao(u.transacao(), emitenteAtual(), numero, serie);
        u.confirma();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{7841192F-8057-4881-8EA6-87AA583E0456}", e);
    }
    processaMensagens();
}

// False has three causes the caller can't tell apart: the current emitter has no such row, the
// checksum doesn't match, or the query failed, which is also logged.
bool TdmSequenciaNumerica::VerificaURXCRCSequencia(const QString &numero, const QString &serie)
{
    try {
        ConsultaPrincipal q(dm(), kSelectLinha);
        q.define(QStringLiteral("COD_EMITENTE"), emitenteAtual())
            .define(QStringLiteral("NUMERO_NOTA"), numero)
            .define(QStringLiteral("SERIE_NOTA"), serie);
        q.executa();
        if (!q.proxima())
            return false;
        return TURXUtils::ValidaURXCRC(TURXLinha::daConsulta(q));
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{A9403143-C4F6-4766-99DD-4B2C2DCF06D7}", e);
        return false;
    }
}

// Checks a row while this store holds its claim. Such a row has the token in COD_STATUS, but its
// checksum is compared with the row as it was when free, so the status is put back in a copy held
// in memory. Nothing is written to the table.
bool TdmSequenciaNumerica::VerificaURXCRCNumeroReservado(const QString &numero, const QString &serie)
{
    try {
        const QString emitente = emitenteAtual();
        const int i = indiceReserva(emitente, numero, serie);
        // Without a remembered claim there is no token to compare with, so the answer is false
        // before any query.
        if (i < 0)
            return false;
        ConsultaPrincipal q(dm(), kSelectLinha);
        q.define(QStringLiteral("COD_EMITENTE"), emitente)
            .define(QStringLiteral("NUMERO_NOTA"), numero)
            .define(QStringLiteral("SERIE_NOTA"), serie);
        q.executa();
        if (!q.proxima())
            return false;
        TURXLinha linha = TURXLinha::daConsulta(q);
        for (int c = 0; c < linha.colunas.size(); ++c)
            if (linha.colunas[c].nome.compare(QLatin1String("COD_STATUS"), Qt::CaseInsensitive) == 0) {
                // Still our claim, or not what was claimed.
                if (linha.valores[c].ehNulo() || linha.valores[c].inteiro() != m_reservas[i].token)
                    return false;
                // Replaces the token by the free status in this copy only; with the token left in
                // place the checksum would be compared against a different row.
                linha.valores[c] = db::Valor(qint64(sequencia::kStatusLivre));
            }
        return TURXUtils::ValidaURXCRC(linha);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{3C0B7E61-5D2A-4F0E-9A61-0F7B5E2C8D14}", e);
        return false;
    }
}

// ---- Claim and give-backs ----------------------------------------------------------

void TdmSequenciaNumerica::ReservaProximoNumero(QString &numero)
{
    // The token identifies this claim: later statements change the row only where COD_STATUS still
    // equals it, so a row that another terminal has taken is left alone.
    const qint64 token = sequencia::sorteiaToken();
    processaMensagens();
    // A pause of random length spreads out terminals that ask for a number at the same moment.
    const int espera = sequencia::sorteiaEsperaMs();
    if (m_espera)
        m_espera(espera);
    else
        sequencia::esperaPadrao(espera);
    try {
        // Read once, before the events below run, so that the claim and the entry kept for it name
        // the same emitter even if a handler changes the current one.
        const QString emitente = emitenteAtual();
        processaMensagens();
        // Never inside the program's open transaction: the claim must stay
        // whatever happens to that one.
        const sequencia::NumeroReservado r = sequencia::reservaNumero(dm().MainConnection(), emitente, token);
        // Series and token are kept with the number because giving it back needs all of them. When
        // nothing was claimed, no entry is added, yet numero still receives r.numero and no
        // exception is raised.
        if (r.valido())
            m_reservas.append({emitente, r.numero, r.serie, r.token});
        numero = r.numero;
        log::info(log::localDe(std::source_location::current()) + QStringLiteral(" OBTEVE NUMERO NOTA"));
    } catch (const std::exception &e) {
        // A failed claim is not an empty sequence: the caller must say what
        // failed, not that there is no number.
        VEK_LOG_ERRO("{9D8E9C6F-0DE9-4B91-B133-FE3A891C47E2}", e);
        throw;
    }
}

// Fills `serie` for a number of the current emitter. When no row is found, or on an error
// (logged), `serie` keeps the value it came with, so the caller should give it a known one first.
void TdmSequenciaNumerica::ObtemSerieNumero(const QString &numero, QString &serie)
{
    try {
        const QString emitente = emitenteAtual();
        // The series this store claimed the number in: one emitter may hold
        // a number in more than one series.
        for (int i = m_reservas.size() - 1; i >= 0; --i)
            if (m_reservas[i].emitente == emitente && m_reservas[i].numero == numero) {
                serie = m_reservas[i].serie;
                return;
            }
        // Without a claim, the first series in text order is taken: a number held in series "1"
        // and "2" gives "1", whereas a claim in series "2" would have given "2" above.
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT SERIE_NOTA FROM SEQUENCIA_NUMERICA "
                                                 "WHERE NUMERO_NOTA = :NUMERO_NOTA AND COD_EMITENTE = :COD_EMITENTE "
                                                 "ORDER BY SERIE_NOTA"));
        q.define(QStringLiteral("NUMERO_NOTA"), numero).define(QStringLiteral("COD_EMITENTE"), emitente);
        q.executa();
        if (q.proxima())
            serie = q.valor(0).texto();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{BAAA7602-318C-46EF-82CD-A7807BF17FF1}", e);
    }
}

// Gives a claimed number back as free. Unlike RestauraStatusNumero it doesn't touch
// DATA_ALTERACAO, doesn't accept a number already marked used, and lets errors reach the caller.
void TdmSequenciaNumerica::LiberaNumero(const QString &numero, const QString &serie)
{
    const QString emitente = emitenteAtual();
    const int i = indiceReserva(emitente, numero, serie);
    if (i < 0)
        return; // not this store's claim: whatever holds the row keeps it
    UnidadeTrabalho u(dm());
    {
        // The token in the WHERE guards the row: if its status changed meanwhile, no row is
        // updated. That isn't treated as an error, and the claim is forgotten all the same.
        db::Consulta q(u.transacao(), QStringLiteral("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = :COD_STATUS "
                                             "WHERE NUMERO_NOTA = :NUMERO_NOTA AND SERIE_NOTA = :SERIE_NOTA "
                                             "AND COD_EMITENTE = :COD_EMITENTE AND COD_STATUS = :TOKEN"));
        q.define(QStringLiteral("COD_STATUS"), sequencia::kStatusLivre)
            .define(QStringLiteral("NUMERO_NOTA"), numero)
            .define(QStringLiteral("SERIE_NOTA"), serie)
            .define(QStringLiteral("COD_EMITENTE"), emitente)
            .define(QStringLiteral("TOKEN"), m_reservas[i].token);
        q.executa();
    }
    gravaURXCRCNaTransacao(u.transacao(), emitente, numero, serie);
    u.confirma();
    // Forgotten only after confirma(), so an error before it leaves the claim in place and the
    // call can be repeated. The index is still right because no events ran since it was found.
    m_reservas.removeAt(i);
    processaMensagens();
}

// Takes back a number whose issue did not finish and gives it `status`. It works both before and
// after the number was marked used, because AtualizaStatusNumero keeps the claim when it sets 2.
// Errors are logged and not raised.
void TdmSequenciaNumerica::RestauraStatusNumero(int status, const QString &numero, const QString &serie)
{
    try {
        const QString emitente = emitenteAtual();
        const int i = indiceReserva(emitente, numero, serie);
        UnidadeTrabalho u(dm());
        quint64 linhas = 0;
        // Without a claim of this store nothing is updated and `linhas` stays 0; the failure is
        // logged below and the stored status is still read back.
        if (i >= 0) {
            // Accepts the token or 2. With token T, a row still at T and one already moved from T
            // to 2 both take `status`; a row in any other status, such as 3 or 5, is left as it
            // is.
            db::Consulta q(u.transacao(), QStringLiteral("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = :COD_STATUS, "
                                                 "DATA_ALTERACAO = :DATA_ALTERACAO "
                                                 "WHERE NUMERO_NOTA = :NUMERO_NOTA AND SERIE_NOTA = :SERIE_NOTA "
                                                 "AND COD_EMITENTE = :COD_EMITENTE AND COD_STATUS IN (:TOKEN, 2)"));
            q.define(QStringLiteral("COD_STATUS"), status)
                .define(QStringLiteral("DATA_ALTERACAO"), hoje())
                .define(QStringLiteral("NUMERO_NOTA"), numero)
                .define(QStringLiteral("SERIE_NOTA"), serie)
                .define(QStringLiteral("COD_EMITENTE"), emitente)
                .define(QStringLiteral("TOKEN"), m_reservas[i].token);
            q.executa();
            linhas = q.linhasAfetadas();
        }
        const QString detalhe = numero + QStringLiteral(" de série:") + serie + QStringLiteral(" para o status: ");
        if (linhas > 0)
            log::info(QStringLiteral("[{ACD2A578-AEBA-4283-9E33-284687895FA5}] Restaurou a sequencia de número: ")
                      + detalhe + QString::number(status));
        else
            log::info(QStringLiteral("[{F8193979-F620-476B-B002-A24E930B2F1B}] FALHA ao restaurar a sequencia de "
                                     "número: ")
                      + detalhe + QString::number(status));
        gravaURXCRCNaTransacao(u.transacao(), emitente, numero, serie);
        // Read back in the same transaction, so the last log line shows what the row really holds,
        // not what was asked for. It stays empty when the row doesn't exist.
        QString lido;
        {
            db::Consulta q(u.transacao(), QStringLiteral("SELECT COD_STATUS FROM SEQUENCIA_NUMERICA "
                                                 "WHERE NUMERO_NOTA = :NUMERO_NOTA AND SERIE_NOTA = :SERIE_NOTA "
                                                 "AND COD_EMITENTE = :COD_EMITENTE"));
            q.define(QStringLiteral("NUMERO_NOTA"), numero)
                .define(QStringLiteral("SERIE_NOTA"), serie)
                .define(QStringLiteral("COD_EMITENTE"), emitente);
            q.executa();
            if (q.proxima())
                lido = q.valor(0).texto();
        }
        u.confirma();
        // A row that didn't change keeps its claim, so the restore can be tried again.
        if (linhas > 0)
            m_reservas.removeAt(i);
        log::info(QStringLiteral("[{53C34AB4-D9AD-4234-B879-BB29C2D93397}] MUDOU O STATUS DA NOTA: ") + detalhe
                  + lido);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{0891D47B-6234-429E-9085-4BEB2F7E7D3A}", e);
    }
}

// ---- Status changes ------------------------------------------------------------------

void TdmSequenciaNumerica::AtualizaStatusNumero(int status, const QString &numero, const QString &serie,
                                                const QString &codEmitente)
{
    // The emitter comes from the caller and need not be the current one. No claim is required: the
    // row changes whatever status it has.
    UnidadeTrabalho u(dm());
    {
        // The row's old status decides first: 2 becomes 5 and 3 becomes 6, whatever was asked.
        // Only a row in another status takes the argument: asked for 2, a claimed row becomes 2,
        // while a row already at 2 becomes 5. The CAST gives the parameter a type inside the CASE.
        db::Consulta q(u.transacao(), QStringLiteral("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = CASE "
                                             "WHEN COD_STATUS = 2 THEN 5 WHEN COD_STATUS = 3 THEN 6 "
                                             "ELSE CAST(:COD_STATUS AS INTEGER) END, "
                                             "DATA_ALTERACAO = :DATA_ALTERACAO "
                                             "WHERE NUMERO_NOTA = :NUMERO_NOTA AND SERIE_NOTA = :SERIE_NOTA "
                                             "AND COD_EMITENTE = :COD_EMITENTE"));
        q.define(QStringLiteral("COD_STATUS"), status)
            .define(QStringLiteral("DATA_ALTERACAO"), hoje())
            .define(QStringLiteral("NUMERO_NOTA"), numero)
            .define(QStringLiteral("SERIE_NOTA"), serie)
            .define(QStringLiteral("COD_EMITENTE"), codEmitente);
        q.executa();
    }
    // The row that changed, whichever emitter it belongs to.
    gravaURXCRCNaTransacao(u.transacao(), codEmitente, numero, serie);
    u.confirma();
    // Marked used, the claim may still be undone (RestauraStatusNumero);
    // any other status ends it.
    if (status != 2)
        if (const int i = indiceReserva(codEmitente, numero, serie); i >= 0)
            m_reservas.removeAt(i);
    escreveLinhaLog(QStringLiteral(" [{D542962C-4543-4183-833D-ACEA30628D9B}] - Sequência numérica de número ")
                    + numero + QStringLiteral(" teve seu status alterado para ") + QString::number(status)
                    + QStringLiteral("."));
}

// Sets today's date on the current emitter's free numbers. Claimed rows hold a token instead of 1
// and are left out, so a claim in progress elsewhere isn't disturbed. Errors reach the caller.
void TdmSequenciaNumerica::AtualizaDataNumerosLivres()
{
    const QString emitente = emitenteAtual();
    UnidadeTrabalho u(dm());
    {
        db::Consulta q(u.transacao(), QStringLiteral("UPDATE SEQUENCIA_NUMERICA SET DATA_ALTERACAO = :DATA_ALTERACAO "
                                             "WHERE COD_EMITENTE = :COD_EMITENTE AND COD_STATUS = 1"));
        q.define(QStringLiteral("DATA_ALTERACAO"), hoje()).define(QStringLiteral("COD_EMITENTE"), emitente);
        q.executa();
    }
    // The date is part of the row the checksum is taken from, so one UPDATE for all rows isn't
    // enough: each needs its own checksum. The keys are collected first, so the reading query is
    // finished before the same table is updated.
    QList<std::pair<QString, QString>> livres;
    {
        db::Consulta q(u.transacao(), QStringLiteral("SELECT NUMERO_NOTA, SERIE_NOTA FROM SEQUENCIA_NUMERICA "
                                             "WHERE COD_EMITENTE = :COD_EMITENTE AND COD_STATUS = 1 "
                                             "ORDER BY NUMERO_NOTA"));
        q.define(QStringLiteral("COD_EMITENTE"), emitente);
        q.executa();
        while (q.proxima())
            livres.append({q.valor(0).texto(), q.valor(1).texto()});
    }
    for (const auto &[numero, serie] : livres)
        gravaURXCRCNaTransacao(u.transacao(), emitente, numero, serie);
    u.confirma();
    processaMensagens();
}

// Cancels the numbers from `inicio` to `fim`, both included. Any text but blanks in `exOficio`
// makes it the office's cancellation (status 9); otherwise it is the user's (status 3). True when
// at least one number changed. Errors reach the caller.
bool TdmSequenciaNumerica::CancelaFaixa(const QString &inicio, const QString &fim, const QString &dataCancelamento,
                                        const QString &exOficio)
{
    const bool deOficio = !exOficio.trimmed().isEmpty();
    const int status = deOficio ? 9 : 3;
    // A blank date means today and must be caught here, because leData rejects blank text. Date
    // and numbers are read before the unit opens, so a bad date throws with nothing written.
    const bool semData = dataCancelamento.trimmed().isEmpty();
    const QDate data = semData ? hoje() : leData(dataCancelamento);
    // BETWEEN compares text: "7" sorts after "12", so that range would be empty, while "000000007"
    // to "000000012" holds the six numbers meant.
    const QString primeiro = numero9(inicio);
    const QString ultimo = numero9(fim);
    // Checked before any write; otherwise the numbers would be cancelled and their invoices could
    // not follow.
    if (!deOficio && !m_atualizaStatusNota)
        throw std::logic_error("TdmSequenciaNumerica: falta a atualização de status das notas");
    const QString emitente = emitenteAtual();

    // The office's cancellation takes every number of the range, used ones
    // too; the user's only takes free numbers, so no issued invoice loses
    // its number.
    QList<std::pair<QString, QString>> alterados;
    {
        // The unit lives in this block alone, so it has ended when the invoice callbacks run
        // further down.
        UnidadeTrabalho u(dm());
        QList<std::pair<QString, QString>> faixa;
        {
            db::Consulta q(u.transacao(), QStringLiteral("SELECT NUMERO_NOTA, SERIE_NOTA FROM SEQUENCIA_NUMERICA "
                                                 "WHERE COD_EMITENTE = :COD_EMITENTE "
                                                 "AND NUMERO_NOTA BETWEEN :INICIO AND :FIM ")
                                      + (deOficio ? QString() : QStringLiteral("AND COD_STATUS = 1 "))
                                      + QStringLiteral("ORDER BY NUMERO_NOTA, SERIE_NOTA"));
            q.define(QStringLiteral("COD_EMITENTE"), emitente)
                .define(QStringLiteral("INICIO"), primeiro)
                .define(QStringLiteral("FIM"), ultimo);
            q.executa();
            while (q.proxima())
                faixa.append({q.valor(0).texto(), q.valor(1).texto()});
        }
        // One statement serves the whole range with new parameters for each row. For the user's
        // cancellation it asks for status 1 again, so a number that is no longer free when its
        // turn comes is skipped.
        db::Consulta q(u.transacao(), QStringLiteral("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = :COD_STATUS, "
                                             "DATA_ALTERACAO = :DATA_ALTERACAO "
                                             "WHERE COD_EMITENTE = :COD_EMITENTE AND NUMERO_NOTA = :NUMERO_NOTA "
                                             "AND SERIE_NOTA = :SERIE_NOTA ")
                                  + (deOficio ? QString() : QStringLiteral("AND COD_STATUS = 1")));
        for (const auto &[numero, serie] : faixa) {
            q.define(QStringLiteral("COD_STATUS"), status)
                .define(QStringLiteral("DATA_ALTERACAO"), data)
                .define(QStringLiteral("COD_EMITENTE"), emitente)
                .define(QStringLiteral("NUMERO_NOTA"), numero)
                .define(QStringLiteral("SERIE_NOTA"), serie);
            q.executa();
            // Only rows really changed get a new checksum and, later, the invoice callback. If 11
            // is used in the range 10 to 12, the user's cancellation keeps 10 and 12 here.
            if (q.linhasAfetadas() > 0)
                alterados.append({numero, serie});
        }
        for (const auto &[numero, serie] : alterados)
            gravaURXCRCNaTransacao(u.transacao(), emitente, numero, serie);
        // Confirmed before the invoices are touched: an exception from a callback reaches the
        // caller after this point, when the numbers are already done.
        u.confirma();
    }
    // The invoices of the numbers this cancellation took (any left over from
    // a failed issue) are cancelled with them; nothing else of the range,
    // and nothing of another emitter.
    if (!deOficio)
        for (const auto &[numero, serie] : alterados)
            m_atualizaStatusNota(numero, serie, QStringLiteral("9"), semData ? QString() : text::formataData(data));
    processaMensagens();
    return !alterados.isEmpty();
}

// ---- Reception ------------------------------------------------------------------------

void TdmSequenciaNumerica::InsereSequencia(const TSequenciaNumerica &s)
{
    // The texts are converted before the unit opens, so a date leData rejects throws with nothing
    // written.
    const int status = leInteiro(s.CodStatus());
    const QDate solicitacao = leData(s.DataSolicitacao());
    const QDate alteracao = leData(s.DataAlteracao());
    UnidadeTrabalho u(dm());
    {
        db::Consulta q(u.transacao(), QStringLiteral("INSERT INTO SEQUENCIA_NUMERICA (NUMERO_NOTA, SERIE_NOTA, COD_EMITENTE, "
                                             "VERSAO, COD_STATUS, DATA_SOLICITACAO, DATA_ALTERACAO, "
                                             "SEQUENCIA_NUMERICA_GUID) VALUES (:NUMERO_NOTA, :SERIE_NOTA, "
                                             ":COD_EMITENTE, :VERSAO, :COD_STATUS, :DATA_SOLICITACAO, "
                                             ":DATA_ALTERACAO, :SEQUENCIA_NUMERICA_GUID)"));
        // Number, series and emitter go in as the object holds them, without padding and without
        // looking at the current emitter. The checksum below must use the same three values to
        // find the new row.
        q.define(QStringLiteral("NUMERO_NOTA"), s.NumeroNota())
            .define(QStringLiteral("SERIE_NOTA"), s.SerieNota())
            .define(QStringLiteral("COD_EMITENTE"), s.CodEmitente())
            .define(QStringLiteral("VERSAO"), s.Versao())
            .define(QStringLiteral("COD_STATUS"), status)
            .define(QStringLiteral("DATA_SOLICITACAO"), solicitacao)
            .define(QStringLiteral("DATA_ALTERACAO"), alteracao)
            .define(QStringLiteral("SEQUENCIA_NUMERICA_GUID"), s.IdGuid());
        q.executa();
    }
    gravaURXCRCNaTransacao(u.transacao(), s.CodEmitente(), s.NumeroNota(), s.SerieNota());
    u.confirma();
}

// Removes what is left free of one batch of the current emitter; used, cancelled and claimed
// numbers stay. True when at least one row went. m_reservas needs no update, since a claimed row
// never has status 1.
bool TdmSequenciaNumerica::ExcluiSequenciaPorGUID(const QString &guid)
{
    ConsultaPrincipal q(dm(), QStringLiteral("DELETE FROM SEQUENCIA_NUMERICA "
                                             "WHERE SEQUENCIA_NUMERICA_GUID = :GUID "
                                             "AND COD_EMITENTE = :COD_EMITENTE AND COD_STATUS = 1"));
    q.define(QStringLiteral("GUID"), guid).define(QStringLiteral("COD_EMITENTE"), emitenteAtual());
    q.executa();
    return q.linhasAfetadas() > 0;
}

// Removes the number in every series of the current emitter and whatever its status, used ones
// included. False means either that no row matched or that an error was logged.
bool TdmSequenciaNumerica::ExcluiNumeroSequencia(const QString &numero)
{
    try {
        const QString emitente = emitenteAtual();
        UnidadeTrabalho u(dm());
        quint64 linhas;
        {
            db::Consulta q(u.transacao(), QStringLiteral("DELETE FROM SEQUENCIA_NUMERICA WHERE NUMERO_NOTA = :NUMERO_NOTA "
                                                 "AND COD_EMITENTE = :COD_EMITENTE"));
            q.define(QStringLiteral("NUMERO_NOTA"), numero).define(QStringLiteral("COD_EMITENTE"), emitente);
            q.executa();
            linhas = q.linhasAfetadas();
        }
        u.confirma();
        // Claims of deleted rows are dropped after the commit. The loop runs backwards because a
        // removal shifts only the entries already visited.
        for (int i = m_reservas.size() - 1; i >= 0; --i)
            if (m_reservas[i].emitente == emitente && m_reservas[i].numero == numero)
                m_reservas.removeAt(i);
        return linhas > 0;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{9E91EACE-595B-4B83-A235-19B7281FADF7}", e);
        return false;
    }
}

// Deletes a number of the given emitter, in one series or, when `serie` is empty, in all of them,
// and returns how many rows went. Unlike ExcluiNumeroSequencia it lets errors reach the caller.
int TdmSequenciaNumerica::ExcluiNumeroNota(const QString &numero, const QString &serie, const QString &codEmitente)
{
    UnidadeTrabalho u(dm());
    quint64 linhas;
    {
        QString sql = QStringLiteral("DELETE FROM SEQUENCIA_NUMERICA WHERE NUMERO_NOTA = :NUMERO_NOTA "
                                     "AND COD_EMITENTE = :COD_EMITENTE");
        if (!serie.isEmpty())
            sql += QStringLiteral(" AND SERIE_NOTA = :SERIE_NOTA");
        db::Consulta q(u.transacao(), sql);
        q.define(QStringLiteral("NUMERO_NOTA"), numero).define(QStringLiteral("COD_EMITENTE"), codEmitente);
        // The parameter exists only when the clause was added, so both tests must stay alike.
        if (!serie.isEmpty())
            q.define(QStringLiteral("SERIE_NOTA"), serie);
        q.executa();
        linhas = q.linhasAfetadas();
    }
    u.confirma();
    for (int i = m_reservas.size() - 1; i >= 0; --i) {
        const Reserva &r = m_reservas[i];
        // The same condition as the DELETE, an empty series matching all, so that memory and table
        // lose the same numbers.
        if (r.emitente == codEmitente && r.numero == numero && (serie.isEmpty() || r.serie == serie))
            m_reservas.removeAt(i);
    }
    return int(linhas);
}

// Settles the claims left by terminals that stopped before finishing an issue. A token doesn't
// tell whether its terminal is still running, so this must run only while no other terminal is
// connected; otherwise it would take numbers from issues in progress.
TdmSequenciaNumerica::ReservasResolvidas TdmSequenciaNumerica::ResolveReservasAbandonadas()
{
    struct Linha {
        QString emitente, numero, serie;
        qint64 token;
        bool temNota;
    };
    QList<Linha> linhas;
    UnidadeTrabalho u(dm());
    {
        // A status within the token range marks a claim, and ordinary statuses are not selected.
        // The invoice is looked for by emitter and number, not by series, so one in any series
        // makes the number count as used.
        db::Consulta q(u.transacao(), QStringLiteral(
            "SELECT S.COD_EMITENTE, S.NUMERO_NOTA, S.SERIE_NOTA, S.COD_STATUS, "
            "CASE WHEN EXISTS (SELECT 1 FROM NOTA_FISCAL N WHERE N.COD_EMITENTE = S.COD_EMITENTE "
            "AND N.NUMERO_NOTA = S.NUMERO_NOTA) THEN 1 ELSE 0 END "
            "FROM SEQUENCIA_NUMERICA S WHERE S.COD_STATUS BETWEEN :MENOR AND :MAIOR"));
        q.define(QStringLiteral("MENOR"), sequencia::kMenorToken).define(QStringLiteral("MAIOR"), sequencia::kMaiorToken);
        q.executa();
        while (q.proxima())
            linhas.append({q.valor(0).texto(), q.valor(1).texto(), q.valor(2).texto(), q.valor(3).inteiro(),
                           q.valor(4).inteiro() != 0});
    }
    ReservasResolvidas r;
    for (const Linha &l : linhas) {
        // A claim this program still holds belongs to an issue in progress.
        if (const int i = indiceReserva(l.emitente, l.numero, l.serie); i >= 0 && m_reservas[i].token == l.token)
            continue;
        // An invoice was stored before the terminal stopped, so the number becomes 2 and can't be
        // handed out again; without one it returns to the free numbers.
        const int status = l.temNota ? 2 : sequencia::kStatusLivre;
        {
            // The token is compared again, so a row that changed since it was read is skipped: no
            // checksum, no count and no log line for it.
            db::Consulta q(u.transacao(), QStringLiteral("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = :COD_STATUS "
                                                         "WHERE COD_EMITENTE = :COD_EMITENTE AND NUMERO_NOTA = :NUMERO_NOTA "
                                                         "AND SERIE_NOTA = :SERIE_NOTA AND COD_STATUS = :TOKEN"));
            q.define(QStringLiteral("COD_STATUS"), status)
                .define(QStringLiteral("COD_EMITENTE"), l.emitente)
                .define(QStringLiteral("NUMERO_NOTA"), l.numero)
                .define(QStringLiteral("SERIE_NOTA"), l.serie)
                .define(QStringLiteral("TOKEN"), l.token);
            q.executa();
            if (q.linhasAfetadas() == 0)
                continue;
        }
        gravaURXCRCNaTransacao(u.transacao(), l.emitente, l.numero, l.serie);
        // The conditional picks which of the two counters is raised.
        ++(l.temNota ? r.usadas : r.liberadas);
        escreveLinhaLog(QStringLiteral(" [{3F6A0D2B-7C41-4E58-9B13-A5D0E7C2F946}] - Sequência numérica de número ")
                        + l.numero + QStringLiteral(" reservada por um terminal que não terminou a emissão teve seu "
                                                    "status alterado para ")
                        + QString::number(status) + QStringLiteral("."));
    }
    // One unit covers all the rows, and the counts are returned only after it is confirmed.
    u.confirma();
    return r;
}

// ---- Queries ----------------------------------------------------------------------------

bool TdmSequenciaNumerica::VerificaExistencia(int modo, const QString &codEmitente, const QString &numero,
                                              const QString &serie)
{
    // Each mode asks its own question and ignores the arguments it doesn't need. An unknown mode
    // answers false, and errors reach the caller, who must not take them for "none".
    std::unique_ptr<ConsultaPrincipal> q;
    switch (modo) {
    // A free number of any emitter; mode 3 asks the same for the emitter given.
    case 0:
        q = std::make_unique<ConsultaPrincipal>(
            dm(), QStringLiteral("SELECT 1 FROM SEQUENCIA_NUMERICA WHERE COD_STATUS = :COD_STATUS"));
        q->define(QStringLiteral("COD_STATUS"), sequencia::kStatusLivre);
        break;
    // The number in that series under any emitter, since COD_EMITENTE isn't compared.
    case 1:
        q = std::make_unique<ConsultaPrincipal>(dm(), QStringLiteral("SELECT 1 FROM SEQUENCIA_NUMERICA "
                                                                     "WHERE NUMERO_NOTA = :NUMERO_NOTA AND "
                                                                     "SERIE_NOTA = :SERIE_NOTA"));
        q->define(QStringLiteral("NUMERO_NOTA"), numero).define(QStringLiteral("SERIE_NOTA"), serie);
        break;
    // Asks the invoices, not the sequence: does the current emitter have one in status 2?
    case 2:
        q = std::make_unique<ConsultaPrincipal>(dm(), QStringLiteral("SELECT 1 FROM NOTA_FISCAL NF "
                                                                     "WHERE NF.COD_EMITENTE = :COD_EMITENTE "
                                                                     "AND NF.COD_STATUS = 2"));
        q->define(QStringLiteral("COD_EMITENTE"), emitenteAtual());
        break;
    case 3:
        q = std::make_unique<ConsultaPrincipal>(dm(), QStringLiteral("SELECT 1 FROM SEQUENCIA_NUMERICA "
                                                                     "where COD_EMITENTE = :COD_EMITENTE and "
                                                                     "COD_STATUS = 1"));
        q->define(QStringLiteral("COD_EMITENTE"), codEmitente);
        break;
    default:
        return false;
    }
    q->executa();
    return q->proxima();
}

namespace {

// A batch key as the service means it: the decimal value of its number.
// Rows stored before the import normalised the key may hold it with blanks
// or leading zeros (" 9001 ", "09001"); they are the same batch.
std::optional<qint64> valorLote(const QString &guid)
{
    // "09001" and " 9001 " both give 9001. Empty text, letters or a value too large for 64 bits
    // give no value, which callers must handle apart from a real key 0.
    bool ok = false;
    const qint64 v = guid.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

} // namespace

// Counts the current emitter's batches that still have free numbers and describes the first one.
// `inicio` and `fim` are only its lowest and highest free number; used numbers may lie between
// them, and FaixasLivresDoLote gives the exact runs.
int TdmSequenciaNumerica::ObtemLotesDisponiveis(qint64 &inicio, qint64 &fim, qint64 &idLote)
{
    // The batch requested earliest comes first. Among equal dates the key's length comes before
    // its text, which puts "999" ahead of "1000" as their values demand.
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT MIN (NUMERO_NOTA) AS INICIO, MAX (NUMERO_NOTA) AS FIM, "
                                             "SEQUENCIA_NUMERICA_GUID FROM SEQUENCIA_NUMERICA "
                                             "WHERE COD_EMITENTE = :COD_EMITENTE AND COD_STATUS = 1 "
                                             "GROUP BY SEQUENCIA_NUMERICA_GUID "
                                             "ORDER BY MIN (DATA_SOLICITACAO), CHAR_LENGTH (SEQUENCIA_NUMERICA_GUID), "
                                             "SEQUENCIA_NUMERICA_GUID"));
    q.define(QStringLiteral("COD_EMITENTE"), emitenteAtual());
    q.executa();
    // Groups whose keys differ only in their writing are one batch.
    QList<QString> lotes;
    // These describe the first batch only; later batches are just counted.
    qint64 i = 0, f = 0, id = 0;
    while (q.proxima()) {
        const QString guid = q.valor(2).texto();
        const std::optional<qint64> valor = valorLote(guid);
        // A numeric key is counted by its value, so "09001" and "9001" share one entry; any other
        // key is counted by its text.
        const QString chave = valor ? QString::number(*valor) : guid;
        if (lotes.isEmpty()) {
            bool ok1 = false, ok2 = false;
            i = q.valor(0).texto().trimmed().toLongLong(&ok1);
            f = q.valor(1).texto().trimmed().toLongLong(&ok2);
            // The first batch is the one reported, so its key and both limits must be numbers. A
            // later batch with a key that isn't numeric doesn't stop the count.
            if (!ok1 || !ok2 || !valor)
                throw std::invalid_argument(
                    QStringLiteral("lote '%1' com valor não numérico").arg(guid).toStdString());
            id = *valor;
        } else if (valor && *valor == id) {
            // The first batch again, written differently: its limits widen the range. Key "9001"
            // with 10 to 20 and key "09001" with 5 to 8 give 5 to 20. A limit that can't be read
            // is left out.
            bool ok1 = false, ok2 = false;
            const qint64 i2 = q.valor(0).texto().trimmed().toLongLong(&ok1);
            const qint64 f2 = q.valor(1).texto().trimmed().toLongLong(&ok2);
            if (ok1)
                i = std::min(i, i2);
            if (ok2)
                f = std::max(f, f2);
        }
        if (!lotes.contains(chave))
            lotes.append(chave);
    }
    // With no free number the three outputs keep the caller's values, and the result is 0.
    if (!lotes.isEmpty()) {
        inicio = i;
        fim = f;
        idLote = id;
    }
    return int(lotes.size());
}

QList<std::pair<qint64, qint64>> TdmSequenciaNumerica::FaixasLivresDoLote(qint64 idLote)
{
    // Matched by value, not by text: the key may be stored as received.
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT NUMERO_NOTA, SEQUENCIA_NUMERICA_GUID FROM SEQUENCIA_NUMERICA "
                                             "WHERE COD_EMITENTE = :COD_EMITENTE AND COD_STATUS = 1 "
                                             "ORDER BY NUMERO_NOTA"));
    // NUMERO_NOTA sorts as text; with its leading zeros that is also the numeric order the joining
    // of runs below relies on.
    q.define(QStringLiteral("COD_EMITENTE"), emitenteAtual());
    q.executa();
    QList<std::pair<qint64, qint64>> faixas;
    while (q.proxima()) {
        // A key that isn't numeric has no value, which differs from every idLote, so its rows are
        // skipped too.
        if (valorLote(q.valor(1).texto()) != idLote)
            continue;
        const qint64 n = leInteiro(q.valor(0).texto());
        // Free numbers 5, 6, 7 and 9 give the runs 5-7 and 9-9. With 5 in two series followed by
        // 6, the second 5 adds nothing and 6 extends the run to 5-6.
        if (!faixas.isEmpty() && faixas.last().second + 1 == n)
            faixas.last().second = n;
        else if (faixas.isEmpty() || faixas.last().second != n) // one number in two series: one run
            faixas.append({n, n});
    }
    return faixas;
}

// ---- Emitter ----------------------------------------------------------------------------

std::unique_ptr<TEmitente> TdmSequenciaNumerica::ObtemEmitente()
{
    // Builds a new object, owned by the caller, from the current emitter's row, or returns null
    // when there is none. Errors reach the caller.
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT * FROM EMITENTE WHERE COD_EMITENTE = :COD_EMITENTE "));
    q.define(QStringLiteral("COD_EMITENTE"), emitenteAtual());
    q.executa();
    if (!q.proxima())
        return nullptr;
    auto e = std::make_unique<TEmitente>();
    // Holds the query by reference and reads its current row, so it is of use only while q stands
    // on that row.
    auto texto = [&q](const char *coluna) { return q.valor(QString::fromLatin1(coluna)).texto(); };
    e->setCodEmitente(texto("COD_EMITENTE"));
    e->setTipoEmitente(int(q.valor(QStringLiteral("COD_TIPO_EMITENTE")).inteiro()));
    e->SetDescEmitente(texto("DESC_EMITENTE"));
    e->setCPfCNPJ(texto("CPF_CNPJ"));
    e->setInscEstadual(texto("INSC_ESTADUAL"));
    e->setInscEstadualMatriz(texto("INSC_ESTADUAL_MATRIZ"));
    e->setEmail(texto("EMAIL"));
    e->setCodUnidAdm(texto("COD_UNID_ADM"));
    e->setDescUnidAdm(texto("DESC_UNID_ADM"));
    e->setSiglaUnidAdm(texto("SIGLA_UNID_ADM"));
    e->setMunicipioUnidAdm(texto("MUNICIPIO_UNID_ADM"));
    e->setDescResponsavel(texto("DESC_RESPONSAVEL"));
    e->setCpfResponsavel(texto("CPF_RESPONSAVEL"));
    return e;
}

// Stores the emitter and then its checksum in one unit. INSC_ESTADUAL and INSC_ESTADUAL_MATRIZ are
// not written and keep their stored values, although ObtemEmitente reads them. Errors reach the
// caller.
void TdmSequenciaNumerica::AtualizaEmitente(const TEmitente &emitente)
{
    UnidadeTrabalho u(dm());
    {
        db::Consulta q(u.transacao(), QStringLiteral("UPDATE EMITENTE SET COD_TIPO_EMITENTE = :COD_TIPO_EMITENTE, "
                                             "DESC_EMITENTE = :DESC_EMITENTE, CPF_CNPJ = :CPF_CNPJ, EMAIL = :EMAIL, "
                                             "COD_UNID_ADM = :COD_UNID_ADM, DESC_UNID_ADM = :DESC_UNID_ADM, "
                                             "SIGLA_UNID_ADM = :SIGLA_UNID_ADM, "
                                             "MUNICIPIO_UNID_ADM = :MUNICIPIO_UNID_ADM, "
                                             "DESC_RESPONSAVEL = :DESC_RESPONSAVEL, "
                                             "CPF_RESPONSAVEL = :CPF_RESPONSAVEL, ATUALIZADO_ONLINE = 0 "
                                             "WHERE COD_EMITENTE = :COD_EMITENTE"));
        q.define(QStringLiteral("COD_TIPO_EMITENTE"), emitente.TipoEmitente())
            .define(QStringLiteral("DESC_EMITENTE"), emitente.DescEmitente())
            .define(QStringLiteral("CPF_CNPJ"), emitente.CPfCNPJ())
            .define(QStringLiteral("EMAIL"), emitente.Email())
            .define(QStringLiteral("COD_UNID_ADM"), emitente.CodUnidAdm())
            .define(QStringLiteral("DESC_UNID_ADM"), emitente.DescUnidAdm())
            .define(QStringLiteral("SIGLA_UNID_ADM"), emitente.SiglaUnidAdm())
            .define(QStringLiteral("MUNICIPIO_UNID_ADM"), emitente.MunicipioUnidAdm())
            .define(QStringLiteral("DESC_RESPONSAVEL"), emitente.DescResponsavel())
            .define(QStringLiteral("CPF_RESPONSAVEL"), emitente.CpfResponsavel())
            .define(QStringLiteral("COD_EMITENTE"), emitente.CodEmitente());
        q.executa();
    }
    // The emitter register's selection dataset holds every column of the
    // row, and the checksum takes the fields by name: reading the row whole
    // gives the same checksum.
    QString crc;
    // Stays false when no row has that code: the UPDATE above then changed nothing, no checksum is
    // written and no error is raised.
    bool existe = false;
    {
        // Read in the same transaction and after the UPDATE, so the checksum covers the new values
        // together with the columns left unchanged.
        db::Consulta q(u.transacao(), QStringLiteral("SELECT * FROM EMITENTE WHERE COD_EMITENTE = :COD_EMITENTE"));
        q.define(QStringLiteral("COD_EMITENTE"), emitente.CodEmitente());
        q.executa();
        if ((existe = q.proxima()))
            crc = TURXUtils::CalculaURXCRC(TURXLinha::daConsulta(q));
    }
    if (existe) {
        db::Consulta q(u.transacao(), QStringLiteral("UPDATE EMITENTE SET URXCRC = :URXCRC WHERE COD_EMITENTE = :COD_EMITENTE"));
        q.define(QStringLiteral("URXCRC"), crc).define(QStringLiteral("COD_EMITENTE"), emitente.CodEmitente());
        q.executa();
    }
    u.confirma();
}

QVariant TdmSequenciaNumerica::ContaEmitentes(int padrao)
{
    // The null default tells a missing answer from a real count: an empty table gives 0, and only
    // a null result gives `padrao`.
    const db::Valor v = dm().RetornaValorConsulta(QStringLiteral("select count(*)from EMITENTE"), db::Valor());
    return v.ehNulo() ? QVariant(padrao) : QVariant(int(v.inteiro()));
}
