// The base clean-up of the settings window and the main-window rules' answers
// from the real stores.
#include "AmbienteNotas.h"
#include "core/VEKLimpezaBaseRN.h"
#include "core/VEKPrincipalRN.h"
#include "core/VEKUtils.h"
#include "invoices/LigacoesPrincipal.h"
#include "invoices/VEKDataModuleRelatorios.h"
#include "registers/VEKdmEmitente.h"
#include <QDir>
#include <QFile>
#include <QTest>

using namespace testes;

namespace {

struct Ambiente : AmbienteNotas {
    TdmRelatorios relatorios{&dm};
    TdmEmitente emitentes{&dm};
    QStringList xmlPedidos;
    QString xmlFalha; // the number whose XML "cannot be written"
    Ambiente()
    {
        defineDmRelatorios(&relatorios);
        defineDmEmitente(&emitentes);
        LigaRegrasPrincipal();
    }
    ~Ambiente()
    {
        DefineArquivamentoNotas({});
        DefineConsultasPrincipal({});
        defineDmEmitente(nullptr);
        defineDmRelatorios(nullptr);
    }
    // A stand-in for the exchange XML writer, which another area installs.
    void instalaEscritorXML()
    {
        ArquivamentoNotas arq = arquivamentoNotas();
        arq.geraXML = [this](const NotaLimpeza &n, const QString &pasta) {
            xmlPedidos << n.numero;
            if (n.numero == xmlFalha)
                return QString();
            const QString nome = QDir(pasta).filePath(n.numero + QStringLiteral(".xml"));
            QFile f(nome);
            if (!f.open(QIODevice::WriteOnly))
                return QString();
            f.write("<VEK/>");
            return nome;
        };
        DefineArquivamentoNotas(arq);
    }
    // An issued invoice with its number row (status 2, 3 -> 2, 3; 5, 6 ->
    // 5, 6; 7, 9 as they are).
    QString nota(const QString &emitente, int numero, int status, int dias)
    {
        if (status != 4)
            d->numeros({.codEmitente = emitente, .primeiro = numero, .ultimo = numero, .status = status});
        return d->nota({.codEmitente = emitente,
                        .numero = status == 4 ? QString() : QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')),
                        .status = status,
                        .emissao = kAgora.date().addDays(-dias)});
    }
    bool existe(const QString &sq) { return conta("NOTA_FISCAL", "SQ_NOTA_FISCAL = '" + sq + "'") == 1; }
};

} // namespace

class TestLimpezaBase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { preparaMotorTestes(); }

    void limpezaComArquivos()
    {
        Ambiente a;
        const QString recente5 = a.nota(a.emi, 1, 5, 89);
        const QString antiga2 = a.nota(a.emi, 2, 2, 91);
        const QString antiga3 = a.nota(a.emi, 3, 3, 90);
        const QString antiga5 = a.nota(a.emi, 4, 5, 90);
        const QString antiga6Outro = a.nota(a.outro, 5, 6, 200);
        const QString antiga4 = a.nota(a.emi, 6, 4, 120);
        const QString antiga9 = a.nota(a.emi, 7, 9, 120);
        const QString antiga5SemXml = a.nota(a.emi, 8, 5, 95);
        a.instalaEscritorXML();
        a.xmlFalha = QStringLiteral("000000008");

        // The program shows a status popup around each report; the
        // clean-up's PDFs show none (the window shows the clean-up's own
        // progress) and leave the popup to the reports after it.
        QStringList popup;
        a.relatorios.DefineStatus([&](const QString &texto) { popup << texto; });
        QList<int> progresso;
        const TLimpezaBaseRN::Resultado r =
            TLimpezaBaseRN(&a.dm).Executa([&](int feitas, int total) { progresso << feitas << total; });
        QCOMPARE(popup, QStringList());
        QVERIFY(a.relatorios.Status());

        QCOMPARE(r.total, 7);
        QCOMPARE(progresso.size(), 14);
        QCOMPARE(progresso.mid(12), (QList<int>{7, 7}));
        QCOMPARE(r.arquivadas, 2);
        QCOMPARE(r.excluidas, 4);
        QCOMPARE(r.mantidas, 3);
        QVERIFY(a.existe(recente5));                     // under 90 days: untouched
        QVERIFY(a.existe(antiga2) && a.existe(antiga3)); // waiting for transmission
        QVERIFY(!a.existe(antiga5) && !a.existe(antiga6Outro));
        QVERIFY(!a.existe(antiga4) && !a.existe(antiga9));
        QVERIFY(a.existe(antiga5SemXml));                // an archive is missing: kept
        QCOMPARE(a.conta("NF_ITENS_NOTA", "SQ_NOTA_FISCAL = '" + antiga5 + "'"), 0);
        // Each deleted invoice took its own number, of its own emitter.
        QCOMPARE(a.conta("SEQUENCIA_NUMERICA", "NUMERO_NOTA = '000000005'"), 0);
        QCOMPARE(a.conta("SEQUENCIA_NUMERICA", "NUMERO_NOTA = '000000004'"), 0);
        QCOMPARE(a.conta("SEQUENCIA_NUMERICA", "NUMERO_NOTA = '000000008'"), 1);

        QVERIFY(r.pastaPDF.endsWith(QStringLiteral("ARQUIVADOS/PDF/20230904")));
        QVERIFY(r.pastaXML.endsWith(QStringLiteral("ARQUIVADOS/XML/20230904")));
        QVERIFY(QFileInfo(QDir(r.pastaPDF).filePath("VEK_000000004.pdf")).size() > 0);
        // Another emitter's invoice is archived too, and the current emitter
        // is the same afterwards.
        QVERIFY(QFileInfo(QDir(r.pastaPDF).filePath("VEK_000000005.pdf")).size() > 0);
        QVERIFY(QFileInfo::exists(QDir(r.pastaXML).filePath("000000005.xml")));
        QCOMPARE(a.dm.CodEmitenteAtual(), a.emi);
        QCOMPARE(a.xmlPedidos, (QStringList{"000000005", "000000008", "000000004"}));
    }

    // A file counts only when this run wrote it for that invoice: a writer
    // that answers with the file another invoice got (named by the number
    // alone), or with a file that was already in today's folder, keeps the
    // invoice, and the file is left as it was.
    void soArquivoDestaNotaConta()
    {
        Ambiente a;
        const QString primeira = a.nota(a.emi, 1, 5, 101);
        const QString segunda = a.nota(a.outro, 1, 6, 100); // the same number, another emitter
        const QString terceira = a.nota(a.emi, 2, 5, 100);
        const QString pastaXML = RetornaDiretorioArquivamento(true, 1, kAgora.date());
        const QString anterior = QDir(pastaXML).filePath(QStringLiteral("VEK000000002.xml"));
        {
            QFile f(anterior);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("<de outro dia/>");
        }
        ArquivamentoNotas arq = arquivamentoNotas();
        arq.geraXML = [](const NotaLimpeza &n, const QString &pasta) {
            const QString nome = QDir(pasta).filePath(QStringLiteral("VEK") + n.numero + QStringLiteral(".xml"));
            QFile f(nome);
            if (f.exists() || !f.open(QIODevice::WriteOnly))
                return nome;
            f.write("<VEK/>");
            return nome;
        };
        DefineArquivamentoNotas(arq);

        const TLimpezaBaseRN::Resultado r = TLimpezaBaseRN(&a.dm).Executa();
        QCOMPARE(r.arquivadas, 1);
        QCOMPARE(r.semArquivo, 2);
        QVERIFY(!a.existe(primeira));
        QVERIFY(a.existe(segunda) && a.existe(terceira));
        QFile f(anterior);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("<de outro dia/>"));
        QVERIFY(QFileInfo::exists(QDir(pastaXML).filePath(QStringLiteral("VEK000000001.xml"))));
        // Two invoices of number 1 in the run: the real PDF writer names the
        // archived one by number, emitter and series.
        QCOMPARE(QDir(r.pastaPDF).entryList(QDir::Files),
                 QStringList{QStringLiteral("VEK_000000001_%1_1.pdf").arg(a.emi)});
    }

    void semEscritorXMLNadaArquivadoEhExcluido()
    {
        Ambiente a;
        const QString antiga5 = a.nota(a.emi, 4, 5, 100);
        const QString antiga6 = a.nota(a.emi, 5, 6, 100);
        const QString antiga7 = a.nota(a.emi, 6, 7, 100);
        const TLimpezaBaseRN::Resultado r = TLimpezaBaseRN(&a.dm).Executa();
        QCOMPARE(r.arquivadas, 0);
        QCOMPARE(r.excluidas, 1);
        QVERIFY(a.existe(antiga5) && a.existe(antiga6));
        QVERIFY(!a.existe(antiga7));
    }

    void perguntasDoMenuComOsModulos()
    {
        Ambiente a;
        TPrincipalRN rn(&a.dm);
        QVERIFY(rn.ExistemEmitentes());
        QVERIFY(rn.HaEmitenteSelecionado());
        QCOMPARE(rn.RetornaNomeEmitente(), a.emitentes.ObtemNomeEmitente(a.emi));
        QVERIFY(!rn.ExistemNotasPendentes(0));
        QVERIFY(!rn.ExisteNumeroLivre());
        a.nota(a.outro, 1, 2, 1);
        QVERIFY(rn.ExistemNotasPendentes(0));
        QVERIFY(!rn.ExistemNotasPendentes(1));
        a.d->numeros({.codEmitente = a.outro, .primeiro = 10, .ultimo = 12});
        QVERIFY(rn.ExisteNumeroLivre());
        QCOMPARE(rn.RetornaQtdeNumerosDisponiveis(), QStringLiteral("0"));
    }
};

QTEST_MAIN(TestLimpezaBase)
#include "test_limpeza_base.moc"
