/*
 * Wires a sequence client configuration to a local fake server and offers queries to check what
 * the answers did to the database. The constructor registers the emitter store, points the hosts
 * at the fake or at a closed port and loads one canned answer per operation. Tests take their flow
 * dependencies from dependencias(), fill numbers, run a flow, then compare statuses, the log or a
 * full snapshot taken before and after.
 */
#pragma once
// The invoice stores on a fresh database with the emitter store, and a fake
// of the department's sequence service on 127.0.0.1, for the tests of the
// service client, the answer import and the two sequence windows.
#include "../invoices/AmbienteNotas.h"
#include "ServicoSequenciaFalso.h"
#include "exchange/VEKFluxosSequencia.h"
#include "registers/VEKdmEmitente.h"
#include <QFile>

namespace testes {

// VEK_DIR_TROCA must be a string literal defined by the build, as it is joined to the slash at
// compile time.
inline QString arquivoTroca(const QString &relativo)
{
    return QStringLiteral(VEK_DIR_TROCA "/") + relativo;
}

inline QByteArray leArquivoTroca(const QString &relativo)
{
    QFile f(arquivoTroca(relativo));
    // Aborts the run when the file is missing; returning empty bytes would let a test go on with
    // an answer nobody wrote.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(relativo));
    return f.readAll();
}

inline const QString kOpLista = QStringLiteral("recuperarSequenciasNumericasDisponiveis");
inline const QString kOpInstala = QStringLiteral("instalarSequenciaNumerica");
inline const QString kOpCancela = QStringLiteral("cancelarSequenciaNumerica");

// A port of 127.0.0.1 where nothing listens.
inline QString hostFechado()
{
    // Port 0 lets the system pick a free port. The number is read before close(), because a server
    // that is not listening reports port 0.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return QStringLiteral("127.0.0.1:%1").arg(p);
}

struct AmbienteTroca : AmbienteNotas {
    TdmEmitente emitente{&dm};
    vek::troca::ConfiguracaoServicoSequencia config;
    // Declared after config because its initializer reads config.namespaceServico; swapping the
    // two would read a member not yet constructed.
    ServicoSequenciaFalso servico{config.namespaceServico};
    int encerramentos = 0;

    AmbienteTroca()
    {
        defineDmEmitente(&emitente);
        // The pre-production kind over plain HTTP to the fake: no
        // reachability test.
        config.versaoTeste = true;
        config.hostTeste = servico.host();
        // The internet host is a closed port, so a request sent there by mistake fails locally and
        // does not leave the machine.
        config.hostInternet = hostFechado();
        config.hostIntranet = servico.host();
        config.hostWebIntranet = servico.host();
        config.tempoLimiteMs = 3000;
        servico.respostaArquivo(kOpLista, arquivoTroca(QStringLiteral("respostas/lista.xml")));
        servico.respostaArquivo(kOpInstala, arquivoTroca(QStringLiteral("respostas/instalacao_simples.xml")));
        servico.respostaArquivo(kOpCancela, arquivoTroca(QStringLiteral("respostas/cancelamento.xml")));
    }
    ~AmbienteTroca() { defineDmEmitente(nullptr); }

    vek::troca::DependenciasFluxo dependencias()
    {
        // This local d hides the inherited d that the other methods use.
        vek::troca::DependenciasFluxo d;
        d.configuracao = config;
        // Waiting returns at once, so flows that pause between steps do not slow the tests.
        d.espera = [](int) {};
        // Closing the program is only counted. The lambda holds this, so the environment must
        // outlive the flow using it.
        d.encerra = [this] { ++encerramentos; };
        d.numeroHD = [] { return QStringLiteral("1A2B3C4D"); };
        d.emitente = &emitente;
        return d;
    }

    void numeros(const QString &emitente, int primeiro, int ultimo, int status = 1,
                 const QString &serie = QStringLiteral("1"), const QString &lote = QStringLiteral("1001"),
                 const QDate &dataSolicitacao = QDate(2023, 1, 2))
    {
        d->numeros({.codEmitente = emitente, .primeiro = primeiro, .ultimo = ultimo, .status = status,
                    .serie = serie, .lote = lote, .dataSolicitacao = dataSolicitacao});
    }
    qint64 conta(const QString &condicao) { return d->conta(QStringLiteral("SEQUENCIA_NUMERICA"), condicao); }

    // Every row the sequence service's answers may touch, as text.
    QStringList retrato()
    {
        // Concatenating a null gives null for the whole text, hence COALESCE on the nullable
        // columns. ORDER BY 1 sorts by the built text, so equal contents give equal lists whatever
        // the storage order.
        QStringList r = d->coluna(QStringLiteral(
            "SELECT COD_EMITENTE || '|' || NUMERO_NOTA || '|' || SERIE_NOTA || '|' || COD_STATUS || '|' || "
            "SEQUENCIA_NUMERICA_GUID || '|' || DATA_ALTERACAO || '|' || COALESCE(URXCRC, '') "
            "FROM SEQUENCIA_NUMERICA ORDER BY 1"));
        r += d->coluna(QStringLiteral("SELECT COD_EMITENTE || '|' || COD_TIPO_EMITENTE || '|' || DESC_EMITENTE || "
                                      "'|' || COALESCE(EMAIL, '') || '|' || COALESCE(COD_UNID_ADM, '') || '|' || "
                                      "ATUALIZADO_ONLINE || '|' || COALESCE(URXCRC, '') FROM EMITENTE ORDER BY 1"));
        // The cast gives the timestamp a text type, so COALESCE can replace a null one with an
        // empty string.
        r += d->coluna(QStringLiteral("SELECT NUMERO_NOTA || '|' || COD_STATUS || '|' || "
                                      "COALESCE(CAST(DATA_CANCELAMENTO_ONLINE AS VARCHAR(20)), '') "
                                      "FROM NOTA_FISCAL ORDER BY 1"));
        return r;
    }
    // Looks up by number and emitter, without the series; an empty emitter means the default one.
    qint64 statusNumero(int n, const QString &emitenteNumero = {})
    {
        return d->valor(QStringLiteral("SELECT COD_STATUS FROM SEQUENCIA_NUMERICA WHERE NUMERO_NOTA = :N "
                                       "AND COD_EMITENTE = :E"),
                        {{"N", DadosTeste::numero9(n)}, {"E", emitenteNumero.isEmpty() ? emi : emitenteNumero}})
            .inteiro();
    }
    // Filters by number alone, so it suits numbers that a single invoice uses.
    qint64 statusNota(const QString &numero)
    {
        return d->valor(QStringLiteral("SELECT COD_STATUS FROM NOTA_FISCAL WHERE NUMERO_NOTA = :N"), {{"N", numero}})
            .inteiro();
    }
    // The log is written in Windows-1252; decoding it lets tests search for accented text.
    QString log() const { return vek::text::deWin1252(p.leArquivo(QStringLiteral("VEKOffline.log"))); }
};

} // namespace testes
