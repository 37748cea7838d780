// Two terminals on one database through the server: this program (its
// invoice stores, attached through the server as a terminal is) reads an
// invoice, another terminal changes it, and this program then writes. The
// stale save of a draft and the delete from an old list write nothing; an
// invoice cancelled while the transmitter runs keeps its cancellation and
// stays pending.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "ServidorRede.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKLibDB.h"
#include "core/VEKobjNotaFiscal.h"
#include "exchange/VEKTransmissaoNotas.h"
#include "exchange/VEKdmGeraXMLNotaFiscal.h"
#include "invoices/NotaAlterada.h"
#include "invoices/VEKDatamoduleEmissaoNota.h"
#include "invoices/VEKEmissaoNotaRN.h"
#include "invoices/VEKdmDestinatario.h"
#include "invoices/VEKdmItensNota.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "invoices/VEKdmRemetente.h"
#include "invoices/VEKdmSequenciaNumerica.h"
#include "invoices/VEKdmTransportador.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"
#include "tests/invoices/AmbienteNotas.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vek;
using namespace Qt::StringLiterals;

namespace {

// Listening here, not on 127.0.0.1, so that the program attaches through the
// server as a terminal of the network does.
const QString kEnderecoServidor = u"127.0.0.2"_s;

// This program on a terminal: the main module attached through the server
// (the INI names the server) and the invoice stores on it.
struct Programa {
    dialogs::DialogosRoteirizados roteiro;
    TdmPrincipal dm;
    dataset::ConjuntoDados cdsStatus{u"cdsStatus"_s};
    TdmSequenciaNumerica seq{&dm};
    TdmItensNota itens{&dm};
    TdmNotaFiscal nf{&dm, &cdsStatus};
    TdmRemetente rem{&dm};
    TdmDestinatario dest{&dm};
    TdmTransportador transp{&dm};
    TdmEmissaoNota emissao{&dm};
    TdmGeraXMLNotaFiscal gera{&dm};

    explicit Programa(const QString &emitente)
    {
        defineDmPrincipal(&dm);
        defineDmSequenciaNumerica(&seq);
        defineDmItensNota(&itens);
        defineDmNotaFiscal(&nf);
        defineDmRemetente(&rem);
        defineDmDestinatario(&dest);
        defineDmTransportador(&transp);
        defineDmEmissaoNota(&emissao);
        defineDmGeraXMLNotaFiscal(&gera);
        seq.DefineEspera([](int) {});
        ligaSequenciaNumerica(seq, nf);
        dm.SetCodEmitenteAtual(emitente);
    }
    ~Programa()
    {
        defineDmGeraXMLNotaFiscal(nullptr);
        defineDmEmissaoNota(nullptr);
        defineDmTransportador(nullptr);
        defineDmDestinatario(nullptr);
        defineDmRemetente(nullptr);
        defineDmNotaFiscal(nullptr);
        defineDmItensNota(nullptr);
        defineDmSequenciaNumerica(nullptr);
        defineDmPrincipal(nullptr);
    }
};

// The other terminal: its own attachment through the server.
struct OutroTerminal {
    std::unique_ptr<db::Conexao> c;
    explicit OutroTerminal(const QString &endereco)
    {
        db::ParametrosConexao p;
        p.banco = endereco;
        p.senha = rede::senha();
        c = db::Conexao::abre(p);
    }
    void executa(const QString &sql, const DadosTeste::Parametros &ps = {})
    {
        auto t = c->iniciaTransacao();
        {
            db::Consulta q(*t, sql);
            for (auto it = ps.cbegin(); it != ps.cend(); ++it)
                q.define(it.key(), it.value());
            q.executa();
        }
        t->commit();
    }
    db::Valor valor(const QString &sql, const DadosTeste::Parametros &ps = {})
    {
        auto t = c->iniciaTransacao();
        db::Consulta q(*t, sql);
        for (auto it = ps.cbegin(); it != ps.cend(); ++it)
            q.define(it.key(), it.value());
        q.executa();
        return q.proxima() ? q.valor(0) : db::Valor();
    }
    qint64 linhas(const QString &sq)
    {
        qint64 n = 0;
        for (const char *t : {"NOTA_FISCAL", "NF_REMETENTE", "NF_DESTINATARIO", "NF_ITENS_NOTA", "NF_TRANSPORTADOR"})
            n += valor(u"SELECT COUNT(*) FROM %1 WHERE SQ_NOTA_FISCAL = :SQ"_s.arg(QLatin1String(t)), {{u"SQ"_s, sq}})
                     .inteiro();
        return n;
    }
    void emite(const QString &sq, const QString &numero)
    {
        executa(u"UPDATE NOTA_FISCAL SET COD_STATUS = 2, NUMERO_NOTA = :N, SERIE_NOTA = '1' WHERE SQ_NOTA_FISCAL = :SQ"_s,
                {{u"N"_s, numero}, {u"SQ"_s, sq}});
        executa(u"UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 2 WHERE NUMERO_NOTA = :N"_s, {{u"N"_s, numero}});
    }
};

// The database prepared on the server machine before the server starts.
struct Base {
    ProgramaTeste programa;
    QString emitente;
    QStringList rascunhos;
    QStringList emitidas;

    Base()
    {
        DadosTeste d(programa);
        emitente = d.emitente();
        d.numeros({.codEmitente = emitente, .primeiro = 1, .ultimo = 10});
        for (int i = 0; i < 3; ++i)
            rascunhos << d.nota({.codEmitente = emitente, .status = 4, .itens = 2});
        for (int n : {7, 8}) {
            emitidas << d.nota({.codEmitente = emitente, .numero = DadosTeste::numero9(n), .status = 2});
            d.executa(u"UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = 2 WHERE NUMERO_NOTA = :N"_s,
                      {{u"N"_s, DadosTeste::numero9(n)}});
        }
    }
    // This program's INI names the server.
    void apontaServidor(const rede::Servidor &s)
    {
        programa.escreveIni(s.escuta(), QString::number(s.porta()), programa.banco());
        SetValoresIni(programa.ini(), ChaveIni::SecaoParametros, ChaveIni::CaminhoCORVIX,
                      qEnvironmentVariable("VEK_TEST_BIN") + u"/transmissor_falso"_s);
    }
};

} // namespace

class TestTerminaisNotas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        preparaMotorTestes();
        qputenv("VEKOFFLINE_SENHA_BANCO", rede::senha().toUtf8());
    }
    void cleanupTestCase() { qunsetenv("VEKOFFLINE_SENHA_BANCO"); }

    // A draft open here is issued at the other terminal, another deleted
    // there: saving them here writes nothing (no header back at 4, no orphan
    // item); a draft the other terminal issued after this list was read is
    // not deleted here.
    void gravacaoEExclusaoDesatualizadas()
    {
        Base base;
        rede::Servidor servidor(base.programa.pasta(), base.programa.banco(), kEnderecoServidor);
        QVERIFY2(servidor.iniciado(), servidor.saida().constData());
        base.apontaServidor(servidor);
        {
            Programa este(base.emitente);
            QVERIFY(este.dm.ParametroBanco().startsWith(kEnderecoServidor + u'/'));
            OutroTerminal outro(servidor.endereco());
            TEmissaoNotaRN rn(&este.dm);
            testes::Partes partes(base.emitente);
            auto &cds = este.nf.cdsNotaFiscal;

            // Stale edit save: issued at the other terminal meanwhile.
            const QString emitido = base.rascunhos.at(0);
            este.nf.FiltraNotas(0, {}, {});
            QVERIFY(cds.localiza(u"SQ_NOTA_FISCAL"_s, emitido));
            cds.edita();
            outro.emite(emitido, u"000000001"_s);
            TNotaFiscal n = testes::nota(partes, base.emitente);
            QVERIFY_THROWS_EXCEPTION(ENotaAlterada, rn.GravaNotaFiscal(emitido, n));
            cds.cancela();
            QCOMPARE(outro.valor(u"SELECT COD_STATUS FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL = :SQ"_s, {{u"SQ"_s, emitido}})
                         .inteiro(),
                     2);
            QCOMPARE(outro.valor(u"SELECT NUMERO_NOTA FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL = :SQ"_s, {{u"SQ"_s, emitido}})
                         .texto(),
                     u"000000001"_s);
            QCOMPARE(outro.linhas(emitido), 6);

            // Stale edit save: deleted at the other terminal meanwhile.
            const QString excluido = base.rascunhos.at(1);
            este.nf.FiltraNotas(0, {}, {});
            QVERIFY(cds.localiza(u"SQ_NOTA_FISCAL"_s, excluido));
            cds.edita();
            for (const char *t : {"NOTA_FISCAL", "NF_ITENS_NOTA", "NF_REMETENTE", "NF_DESTINATARIO", "NF_TRANSPORTADOR"})
                outro.executa(u"DELETE FROM %1 WHERE SQ_NOTA_FISCAL = :SQ"_s.arg(QLatin1String(t)), {{u"SQ"_s, excluido}});
            TNotaFiscal m = testes::nota(partes, base.emitente);
            QVERIFY_THROWS_EXCEPTION(ENotaAlterada, rn.GravaNotaFiscal(excluido, m));
            cds.cancela();
            QCOMPARE(outro.linhas(excluido), 0);

            // Stale delete: the list still shows a draft the other terminal issued.
            const QString listado = base.rascunhos.at(2);
            este.nf.FiltraNotas(0, {}, {});
            QVERIFY(cds.localiza(u"SQ_NOTA_FISCAL"_s, listado));
            outro.emite(listado, u"000000002"_s);
            QVERIFY_THROWS_EXCEPTION(ENotaAlterada, rn.ExcluiNotaSalva());
            QCOMPARE(outro.linhas(listado), 6);
            QCOMPARE(outro.valor(u"SELECT COUNT(*) FROM SEQUENCIA_NUMERICA WHERE COD_STATUS = 2"_s).inteiro(), 4);
        }
        QCOMPARE(servidor.para(), 0);
    }

    // An issued invoice is cancelled at the other terminal while the
    // transmitter runs here: its protocol is not recorded, it stays
    // cancelled and pending (its number too), the memo says so; the other
    // invoice of the run is recorded.
    void cancelamentoDuranteTransmissao()
    {
        Base base;
        rede::Servidor servidor(base.programa.pasta(), base.programa.banco(), kEnderecoServidor);
        QVERIFY2(servidor.iniciado(), servidor.saida().constData());
        base.apontaServidor(servidor);
        QTemporaryDir pastaSinal;
        const QString sinal = pastaSinal.filePath(u"continua"_s);
        qputenv("VEK_TRANSMISSOR_FALSO", (u"espera="_s + sinal).toUtf8());
        {
            Programa este(base.emitente);
            OutroTerminal outro(servidor.endereco());
            const QString cancelada = base.emitidas.at(0);
            // While the transmitter waits, the other terminal cancels.
            QTimer vigia;
            bool cancelou = false;
            QObject::connect(&vigia, &QTimer::timeout, [&] {
                if (cancelou || !QFile::exists(sinal + u".rodando"_s))
                    return;
                cancelou = true;
                outro.executa(u"UPDATE NOTA_FISCAL SET COD_STATUS = 3 WHERE SQ_NOTA_FISCAL = :SQ AND COD_STATUS = 2"_s,
                              {{u"SQ"_s, cancelada}});
                QFile f(sinal);
                QVERIFY(f.open(QIODevice::WriteOnly));
            });
            vigia.start(20);

            TTransmissaoNotas t(&este.dm, &este.gera, &este.nf, &este.seq);
            t.DefineEspera({});
            QStringList linhas;
            t.DefineObservador({.limpa = [&] { linhas.clear(); },
                                .linha = [&](const QString &l) { linhas << l; },
                                .progresso = {}});
            QCOMPARE(t.Transmite(), TTransmissaoNotas::Resultado::Concluida);
            vigia.stop();
            QVERIFY(cancelou);

            const auto nota = [&](const QString &coluna, int n) {
                return outro.valor(u"SELECT %1 FROM NOTA_FISCAL WHERE NUMERO_NOTA = :N"_s.arg(coluna),
                                   {{u"N"_s, DadosTeste::numero9(n)}});
            };
            QCOMPARE(nota(u"COD_STATUS"_s, 7).inteiro(), 3);
            QVERIFY(nota(u"PROTOCOLO_ENVIO_CORVIX"_s, 7).texto().trimmed().isEmpty());
            QCOMPARE(outro.valor(u"SELECT COD_STATUS FROM SEQUENCIA_NUMERICA WHERE NUMERO_NOTA = '000000007'"_s).inteiro(),
                     2);
            QVERIFY(linhas.contains(TTransmissaoNotas::LinhaAlteradaDuranteTransmissao(u"000000007"_s)));
            QCOMPARE(nota(u"COD_STATUS"_s, 8).inteiro(), 5);
            QCOMPARE(nota(u"PROTOCOLO_ENVIO_CORVIX"_s, 8).texto(), u"9000000008"_s);
            // Still pending: the next run sends the cancelled version.
            QCOMPARE(este.gera.ObtemNotasPendentes(), QStringList{u"000000007"_s});
        }
        qunsetenv("VEK_TRANSMISSOR_FALSO");
        QCOMPARE(servidor.para(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTerminaisNotas)
#include "test_terminais_notas.moc"
