/*
 * Gives a test a ready sequence store, a way to fill SEQUENCIA_NUMERICA, and queries to inspect
 * what the store left there. Rows are inserted and read back through the fixture `d`, while the
 * code under test works through `dm` and `seq`. The lookups by number, series and emitter share
 * one WHERE clause and one set of bound values, which must keep the same parameter names.
 */
#pragma once
// A program with its main data module and sequence store on a fresh database,
// for the tests of the numeric-sequence store.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "RelogioFixo.h"
#include "core/URXFWUtils.h"
#include "core/VEKDatamodulePrincipal.h"
#include "invoices/ReservaNumero.h"
#include "invoices/VEKdmSequenciaNumerica.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/text/Win1252.h"

namespace testes {

// AmbienteNotas.h defines the same constant, so one source file cannot include both headers, and
// the two values must stay equal.
inline const QDateTime kAgora(QDate(2023, 9, 4), QTime(10, 30));
inline const QDate kAntes(2023, 1, 2);

// One program with its main data module on a fresh database, one emitter
// made current, and the claim's wait switched off.
struct Ambiente {
    // Members are built in this order and destroyed in reverse: the clock is fixed before anything
    // else exists, `d` needs `p`, and `seq` needs `dm`.
    RelogioFixo relogio{kAgora};
    ProgramaTeste p;
    DadosTeste d{p};
    vek::dialogs::DialogosRoteirizados roteiro;
    TdmPrincipal dm;
    TdmSequenciaNumerica seq{&dm};
    QString emi;
    QString outro;

    Ambiente()
    {
        defineDmPrincipal(&dm);
        emi = d.emitente();
        outro = d.emitente({.nome = QStringLiteral("OUTRO EMITENTE")});
        dm.SetCodEmitenteAtual(emi);
        seq.DefineEspera([](int) {});
    }
    // Runs before the members are destroyed, so the process-wide pointer never outlives `dm`.
    ~Ambiente() { defineDmPrincipal(nullptr); }

    void numeros(const QString &emitente, int primeiro, int ultimo, int status = 1,
                 const QString &serie = QStringLiteral("1"), const QString &lote = QStringLiteral("1001"))
    {
        d.numeros({.codEmitente = emitente, .primeiro = primeiro, .ultimo = ultimo, .status = status, .serie = serie,
                   .lote = lote, .dataSolicitacao = kAntes});
    }
    // An empty emitter means the current one, `emi`.
    DadosTeste::Parametros chave(const QString &numero, const QString &serie, const QString &emitente) const
    {
        return {{"N", numero}, {"S", serie}, {"E", emitente.isEmpty() ? emi : emitente}};
    }
    // The leading space lets the clause follow a table name directly.
    static const char *onde() { return " WHERE NUMERO_NOTA = :N AND SERIE_NOTA = :S AND COD_EMITENTE = :E"; }
    vek::db::Valor status(const QString &numero, const QString &serie = QStringLiteral("1"), const QString &emitente = {})
    {
        return d.valor(QStringLiteral("SELECT COD_STATUS FROM SEQUENCIA_NUMERICA") + onde(),
                       chave(numero, serie, emitente));
    }
    QDate alteracao(const QString &numero, const QString &serie = QStringLiteral("1"), const QString &emitente = {})
    {
        return d.valor(QStringLiteral("SELECT DATA_ALTERACAO FROM SEQUENCIA_NUMERICA") + onde(),
                       chave(numero, serie, emitente))
            .data();
    }
    // The stored checksum of the row, read through another attachment.
    bool crcValido(const QString &numero, const QString &serie = QStringLiteral("1"), const QString &emitente = {})
    {
        auto t = d.conexao().iniciaTransacao();
        vek::db::Consulta q(*t, QStringLiteral("SELECT * FROM SEQUENCIA_NUMERICA") + onde());
        const auto ps = chave(numero, serie, emitente);
        for (auto it = ps.cbegin(); it != ps.cend(); ++it)
            q.define(it.key(), it.value());
        q.executa();
        // A missing row counts as a failure, not as a valid checksum.
        return q.proxima() && TURXUtils::ValidaURXCRC(TURXLinha::daConsulta(q));
    }
    QString log() const { return vek::text::deWin1252(p.leArquivo(QStringLiteral("VEKOffline.log"))); }
    qint64 conta(const QString &condicao) { return d.conta(QStringLiteral("SEQUENCIA_NUMERICA"), condicao); }
};

inline QString n9(int n) { return DadosTeste::numero9(n); }

// Null is ruled out before the value is read as an integer; both bounds are inclusive.
inline bool ehToken(const vek::db::Valor &v)
{
    return !v.ehNulo() && v.inteiro() >= vek::sequencia::kMenorToken && v.inteiro() <= vek::sequencia::kMaiorToken;
}

} // namespace testes
