// The pending batch: at most 200 invoices per run, the warning above 200,
// the quoted list for the transmitter, and the invoice behind each file.
#include "AmbienteArquivosTroca.h"
#include "exchange/VEKGeraXMLNotaFiscal.h"
#include "exchange/VEKManipula_XML.h"
#include "platform/xmlfile/DocumentoXml.h"
#include <QTest>

using namespace vek;
using namespace testes;

class TestPendentes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // 250 pending invoices of the current emitter (and others that do not
    // count): the warning names 250 invoices and 2 runs, the first 200 by
    // number are written into Temp, each file names its invoice.
    void duzentosPorVez()
    {
        AmbienteArquivosTroca a;
        a.notasPendentes(1, 250);
        a.notasPendentes(1, 3, a.outro);
        a.d->nota({.codEmitente = a.emi, .numero = QStringLiteral("000000900"), .status = 5});
        a.d->nota({.codEmitente = a.emi, .numero = QStringLiteral("000000901"), .status = 3});

        TGeraXMLNotaFiscal g(&a.gera);
        int chamadas = 0, total = 0;
        g.DefineProgresso([&](int feitos, int t) {
            ++chamadas;
            total = t;
            QCOMPARE(feitos, chamadas);
        });
        QStringList arquivos;
        QString lista = QStringLiteral("anterior");
        g.GeraXMLPendentes(arquivos, lista);

        QCOMPARE(a.roteiro.mostradas().size(), 1);
        const auto &aviso = a.roteiro.mostradas().first();
        QCOMPARE(aviso.tipo, dialogs::Tipo::Aviso);
        QCOMPARE(aviso.texto, QStringLiteral("Prezado (a).\n\rSua base possui 251 notas pendentes de transmissão.\n\r"
                                             "Para sua segurança e dos dados, você deverá realizar este processo 2 vezes."));
        QCOMPARE(arquivos.size(), 200);
        QCOMPARE(total, 200);
        QCOMPARE(a.arquivosTemp().size(), 200);
        QString esperada = QStringLiteral(" ");
        for (const QString &f : arquivos)
            esperada += u'"' + f + QStringLiteral("\" ");
        QCOMPARE(lista, esperada);
        // Numbers 1 to 200; 201 to 250 and 901 wait for the next run.
        QStringList numeros;
        for (const QString &f : arquivos) {
            QVERIFY(f.startsWith(a.p.pasta() + QStringLiteral("/Temp/VEK")));
            const xml::Elemento raiz = xml::leArquivo(f);
            numeros << raiz.textoEm(QStringLiteral("dados/vek/vekOrigem"));
            QCOMPARE(g.NotasDosArquivos().value(f).first, numeros.last());
        }
        QCOMPARE(numeros.first(), DadosTeste::numero9(1));
        QCOMPARE(numeros.last(), DadosTeste::numero9(200));
    }

    void mensagemDePassos_data()
    {
        QTest::addColumn<int>("quantidade");
        QTest::addColumn<int>("passes");
        QTest::newRow("201") << 201 << 2;
        QTest::newRow("400") << 400 << 2;
        QTest::newRow("401") << 401 << 3;
    }
    void mensagemDePassos()
    {
        QFETCH(int, quantidade);
        QFETCH(int, passes);
        QVERIFY(TGeraXMLNotaFiscal::MensagemExcessoPendentes(quantidade)
                    .endsWith(QStringLiteral("realizar este processo %1 vezes.").arg(passes)));
    }

    // Up to 200 pending: no warning; an invoice that cannot be written is
    // left out of the list and the others go on.
    void semAvisoEFalhaIsolada()
    {
        AmbienteArquivosTroca a;
        a.notasPendentes(1, 3);
        a.d->executa("DELETE FROM NF_REMETENTE WHERE NUMERO_NOTA = '000000002'");
        TGeraXMLNotaFiscal g(&a.gera);
        QStringList arquivos;
        QString lista;
        g.GeraXMLPendentes(arquivos, lista);
        QVERIFY(a.roteiro.mostradas().isEmpty());
        QCOMPARE(arquivos.size(), 2);
        QCOMPARE(lista.count(u'"'), 4);
    }
};

QTEST_GUILESS_MAIN(TestPendentes)
#include "test_pendentes.moc"
