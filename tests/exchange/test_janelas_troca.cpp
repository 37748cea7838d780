// The export window and the transmission window, offscreen: ticking,
// group ranges and their messages, exporting into the folder of the day;
// a transmission run through the window. With VEK_FOTOS set to a folder,
// each window is also saved there as a PNG for review.
#include "AmbienteArquivosTroca.h"
#include "core/VEKUtils.h"
#include "exchange/VEKExportacaoNotas.h"
#include "exchange/VEKTransmissaoNotas.h"
#include "exchange/ui/VEKExportarNotasFiscais.h"
#include "exchange/ui/VEKTransmitiNotas.h"
#include "platform/dataset/ModeloConjunto.h"
#include "platform/db/Consulta.h"
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>

using namespace vek;
using namespace testes;

namespace {

void fotografa(QWidget &janela, const QString &nome)
{
    const QString pasta = qEnvironmentVariable("VEK_FOTOS");
    if (pasta.isEmpty())
        return;
    QDir().mkpath(pasta);
    QCoreApplication::processEvents();
    janela.grab().save(QDir(pasta).filePath(nome + QStringLiteral(".png")));
}

QStringList textos(const dialogs::DialogosRoteirizados &r)
{
    QStringList t;
    for (const auto &m : r.mostradas())
        t << m.texto;
    return t;
}

// Transmitted invoices 1..n of the current emitter (the export list shows
// statuses 5, 6 and 9).
void transmitidas(AmbienteArquivosTroca &a, int n)
{
    for (int i = 1; i <= n; ++i)
        a.d->nota({.codEmitente = a.emi, .numero = DadosTeste::numero9(i), .status = i % 3 == 0 ? 6 : 5});
}

QList<int> marcadas(TdmNotaFiscal &nf)
{
    QList<int> r;
    auto &l = nf.cdsNotaFiscalExportarXML;
    for (int i = 0; i < l.quantidade(); ++i)
        if (TExportacaoNotasRN::Selecionada(nf, i))
            r << l.valorEm(i, l.campo("NUMERO_NOTA")).texto().toInt();
    return r;
}

// Rows the engine has read on this attachment so far.
qint64 leiturasDoMotor(db::Conexao &c)
{
    auto t = c.iniciaTransacao();
    db::Consulta q(*t, QStringLiteral("SELECT R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS FROM MON$ATTACHMENTS A "
                                      "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = A.MON$STAT_ID "
                                      "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    q.executa();
    const qint64 n = q.proxima() ? q.valor(0).inteiro() : -1;
    q.fechaCursor();
    t->commit();
    return n;
}

// A click on the tick of a row, scrolled into view first.
void clicaMarca(QTableView *grade, int linha)
{
    const QModelIndex i = grade->model()->index(linha, 0);
    grade->scrollTo(i);
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, grade->visualRect(i).center());
}

QList<int> faixa(int de, int ate)
{
    QList<int> r;
    for (int i = de; i <= ate; ++i)
        r << i;
    return r;
}

} // namespace

class TestJanelasTroca : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    void exportacao()
    {
        AmbienteArquivosTroca a;
        transmitidas(a, 6);
        a.d->nota({.codEmitente = a.emi, .numero = DadosTeste::numero9(7), .status = 2}); // not listed
        auto j = TURXfrmAncestral::Cria<TfrmExportarNotasFiscais>(&a.nf, &a.gera);
        j->show();
        QVERIFY(QTest::qWaitForWindowExposed(j.get()));
        QCOMPARE(a.nf.cdsNotaFiscalExportarXML.quantidade(), 6);
        QVERIFY(!j->medtInicio->isEnabled());
        QVERIFY(!j->pspbAdicionarGrupo->isEnabled());
        QVERIFY(j->sBtnIncluir->isHidden());
        // On a 1366-wide screen the names are shown whole; the CPF/CNPJ
        // columns are as wide as their numbers.
        j->resize(1240, 600);
        QTRY_COMPARE(j->dbgrdExportarNotas->width() > 1150, true);
        QTest::qWait(100); // the columns are sized once the grid has its width
        {
            auto *g = j->dbgrdExportarNotas;
            QHeaderView *h = g->horizontalHeader();
            for (int coluna : {6, 8}) {
                const int nome = static_cast<QAbstractItemView *>(g)->sizeHintForColumn(coluna);
                QVERIFY2(h->sectionSize(coluna) >= nome, qPrintable(QStringLiteral("coluna %1: %2 < %3")
                                                                        .arg(coluna)
                                                                        .arg(h->sectionSize(coluna))
                                                                        .arg(nome)));
            }
            fotografa(*j, QStringLiteral("exportar-1240"));
        }

        // Nothing ticked.
        QTest::mouseClick(j->pspbExportar, Qt::LeftButton);
        QCOMPARE(textos(a.roteiro), QStringList{"Nenhum arquivo foi selecionado."});
        a.roteiro.limpa();

        // A click on the tick column toggles that row.
        auto *grade = j->dbgrdExportarNotas;
        const QRect celula = grade->visualRect(grade->model()->index(1, 0));
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, celula.center());
        QCOMPARE(marcadas(a.nf), QList<int>{2});

        // Group mode: a range inside the list ticks exactly that range.
        QTest::mouseClick(j->chkGrupo, Qt::LeftButton);
        QVERIFY(j->medtInicio->isEnabled());
        j->medtInicio->setText("000000002");
        j->medtFim->setText("000000004");
        QTest::mouseClick(j->pspbAdicionarGrupo, Qt::LeftButton);
        QCOMPARE(marcadas(a.nf), (QList<int>{2, 3, 4}));
        QVERIFY(a.roteiro.mostradas().isEmpty());
        fotografa(*j, QStringLiteral("exportar-grupo"));

        // Start above end inside the list: nothing, and no message.
        j->medtInicio->setText("000000005");
        j->medtFim->setText("000000003");
        QTest::mouseClick(j->pspbAdicionarGrupo, Qt::LeftButton);
        QVERIFY(marcadas(a.nf).isEmpty());
        QVERIFY(a.roteiro.mostradas().isEmpty());

        // Outside the list: both checks speak, the end's edit gets the focus.
        j->medtInicio->setText("000000000");
        j->medtFim->setText("000000009");
        QTest::mouseClick(j->pspbAdicionarGrupo, Qt::LeftButton);
        QCOMPARE(textos(a.roteiro),
                 (QStringList{"Número inicial da nota para o filtro deverá ser maior ou igual à 000.000.001.",
                              "Número final da nota para o filtro deverá ser menor ou igual à 000.000.006."}));
        QVERIFY(marcadas(a.nf).isEmpty());
        a.roteiro.limpa();

        // "Selecionar Todas" ends the group mode and ticks every row;
        // clearing it clears them.
        QTest::mouseClick(j->chkTodas, Qt::LeftButton);
        QVERIFY(!j->chkGrupo->isChecked());
        QVERIFY(!j->medtInicio->isEnabled());
        QCOMPARE(marcadas(a.nf), (QList<int>{1, 2, 3, 4, 5, 6}));
        fotografa(*j, QStringLiteral("exportar-todas"));
        QTest::mouseClick(j->chkTodas, Qt::LeftButton);
        QVERIFY(marcadas(a.nf).isEmpty());

        // Export two: files named by number and moment in the XML folder of
        // the day under ARQUIVOS_DIVERSOS, listed in the message.
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, grade->visualRect(grade->model()->index(0, 0)).center());
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, grade->visualRect(grade->model()->index(2, 0)).center());
        QTest::mouseClick(j->pspbExportar, Qt::LeftButton);
        const QString pasta = a.p.pasta() + QStringLiteral("/ARQUIVOS_DIVERSOS/XML/20230904");
        const QStringList esperados{pasta + "/VEK000000001_20230904103000000.xml",
                                    pasta + "/VEK000000003_20230904103000000.xml"};
        for (const QString &f : esperados)
            QVERIFY2(QFile::exists(f), qPrintable(f));
        QCOMPARE(textos(a.roteiro),
                 QStringList{"Os seguites arquivos abaixos foram exportados com sucesso.\n\rSegue relação de arquivos e "
                             "seus respectivos caminhos:\n\r"
                             + esperados.join("\n\r")});
        QCOMPARE(a.roteiro.mostradas().first().tipo, dialogs::Tipo::Informacao);
        a.roteiro.limpa();

        // A ticked invoice that cannot be written is named as not exported.
        a.d->executa("DELETE FROM NF_TRANSPORTADOR WHERE NUMERO_NOTA = '000000005'");
        TExportacaoNotasRN::MarcaTodas(a.nf, false);
        a.nf.cdsNotaFiscalExportarXML.vaiPara(4);
        TExportacaoNotasRN::DefineSelecao(a.nf, true);
        QTest::mouseClick(j->pspbExportar, Qt::LeftButton);
        QCOMPARE(a.roteiro.mostradas().size(), 1);
        QCOMPARE(a.roteiro.mostradas().first().tipo, dialogs::Tipo::Aviso);
        QVERIFY(a.roteiro.mostradas().first().texto.endsWith("000000005"));

        // Closing forgets the ticks; nothing reached the database.
        j->close();
        QVERIFY(!a.nf.cdsNotaFiscalExportarXML.ativo());
    }

    // A list of many pages, read as it is shown (650 invoices; the grid
    // reads its first 500 rows to size its columns): ticking and clearing
    // every row reads none, a group over rows not read yet ticks exactly
    // its numbers, single clicks toggle, the tick column shows each row's
    // state, and "Exportar Notas" writes exactly the ticked invoices.
    void selecaoEmListaLonga()
    {
        AmbienteArquivosTroca a;
        a.notasPendentes(1, 650);
        a.d->executa("UPDATE NOTA_FISCAL SET COD_STATUS = 5");
        auto j = TURXfrmAncestral::Cria<TfrmExportarNotasFiscais>(&a.nf, &a.gera);
        j->show();
        QVERIFY(QTest::qWaitForWindowExposed(j.get()));
        QCoreApplication::processEvents();
        auto &lista = a.nf.cdsNotaFiscalExportarXML;
        auto *grade = j->dbgrdExportarNotas;
        QCOMPARE(lista.quantidade(), 650);
        db::Conexao &c = a.dm.MainConnection();

        // "Selecionar Todas", ticked and cleared: no row read.
        for (const bool marca : {true, false}) {
            const qint64 antes = leiturasDoMotor(c);
            QTest::mouseClick(j->chkTodas, Qt::LeftButton);
            QCoreApplication::processEvents();
            const qint64 lidas = leiturasDoMotor(c) - antes;
            QVERIFY2(lidas < 20, qPrintable(QString::number(lidas)));
            QCOMPARE(j->chkTodas->isChecked(), marca);
            int quantas = 0;
            for (int i = 0; i < lista.quantidade(); ++i)
                quantas += TExportacaoNotasRN::Selecionada(a.nf, i);
            QCOMPARE(quantas, marca ? 650 : 0);
            // A row read only now shows the tick.
            const QModelIndex ultima = grade->model()->index(649, 0);
            QCOMPARE(ultima.data(dataset::ModeloConjunto::PapelValor).toString(),
                     marca ? QStringLiteral("true") : QStringLiteral("false"));
        }

        // A group over rows not read yet (the list opened again: no row
        // past the grid's first ones read).
        j->close();
        j = TURXfrmAncestral::Cria<TfrmExportarNotasFiscais>(&a.nf, &a.gera);
        j->show();
        QVERIFY(QTest::qWaitForWindowExposed(j.get()));
        QCoreApplication::processEvents();
        grade = j->dbgrdExportarNotas;
        QTest::mouseClick(j->chkGrupo, Qt::LeftButton);
        j->medtInicio->setText("000000590");
        j->medtFim->setText("000000610");
        QTest::mouseClick(j->pspbAdicionarGrupo, Qt::LeftButton);
        QVERIFY(a.roteiro.mostradas().isEmpty());
        QCOMPARE(marcadas(a.nf), faixa(590, 610));

        // Single clicks: one out of the group, one beyond it.
        clicaMarca(grade, 599);
        clicaMarca(grade, 639);
        clicaMarca(grade, 0);
        clicaMarca(grade, 0);
        QList<int> esperadas = faixa(590, 599) + faixa(601, 610) + QList<int>{640};
        QCOMPARE(marcadas(a.nf), esperadas);
        grade->scrollTo(grade->model()->index(595, 0), QAbstractItemView::PositionAtTop);
        fotografa(*j, QStringLiteral("exportar-lista-longa"));

        QTest::mouseClick(j->pspbExportar, Qt::LeftButton);
        QCOMPARE(a.roteiro.mostradas().size(), 1);
        QCOMPARE(a.roteiro.mostradas().first().tipo, dialogs::Tipo::Informacao);
        const QString pasta = a.p.pasta() + QStringLiteral("/ARQUIVOS_DIVERSOS/XML/20230904");
        QStringList esperados;
        for (int n : esperadas)
            esperados << pasta + QStringLiteral("/VEK%1_20230904103000000.xml").arg(DadosTeste::numero9(n));
        QCOMPARE(QDir(pasta).entryList(QDir::Files).size(), esperados.size());
        QCOMPARE(textos(a.roteiro),
                 QStringList{"Os seguites arquivos abaixos foram exportados com sucesso.\n\rSegue relação de arquivos e "
                             "seus respectivos caminhos:\n\r"
                             + esperados.join("\n\r")});
        a.roteiro.limpa();

        // Invoices gone from the base since the list was read (another
        // terminal's clean-up) keep their rows without a number; a group
        // around them still ticks every number of its range.
        j->close();
        j = TURXfrmAncestral::Cria<TfrmExportarNotasFiscais>(&a.nf, &a.gera);
        j->show();
        QVERIFY(QTest::qWaitForWindowExposed(j.get()));
        QCoreApplication::processEvents();
        a.d->executa("DELETE FROM NOTA_FISCAL WHERE NUMERO_NOTA BETWEEN '000000560' AND '000000600'");
        QTest::mouseClick(j->chkGrupo, Qt::LeftButton);
        j->medtInicio->setText("000000500");
        j->medtFim->setText("000000640");
        QTest::mouseClick(j->pspbAdicionarGrupo, Qt::LeftButton);
        QVERIFY(a.roteiro.mostradas().isEmpty());
        QList<int> comNumero = marcadas(a.nf);
        comNumero.removeAll(0);
        QCOMPARE(comNumero, faixa(500, 559) + faixa(601, 640));
        j->close();
    }

    // An empty list: the group selection changes nothing and says nothing.
    void grupoEmListaVazia()
    {
        AmbienteArquivosTroca a;
        auto j = TURXfrmAncestral::Cria<TfrmExportarNotasFiscais>(&a.nf, &a.gera);
        j->show();
        QVERIFY(QTest::qWaitForWindowExposed(j.get()));
        QTest::mouseClick(j->chkGrupo, Qt::LeftButton);
        j->medtInicio->setText("000000001");
        j->medtFim->setText("000000009");
        QTest::mouseClick(j->pspbAdicionarGrupo, Qt::LeftButton);
        QVERIFY(a.roteiro.mostradas().isEmpty());
    }

    // A run through the window: the memo shows the protocols, the bar is
    // full, the buttons are back.
    void transmissao()
    {
        AmbienteArquivosTroca a;
        a.defineTransmissor(qEnvironmentVariable("VEK_TEST_BIN") + QStringLiteral("/transmissor_falso"));
        qputenv("VEK_TRANSMISSOR_FALSO", "pula=2");
        a.d->nota({.codEmitente = a.emi, .numero = DadosTeste::numero9(1), .status = 2});
        a.d->nota({.codEmitente = a.emi, .numero = DadosTeste::numero9(2), .status = 3});
        TfrmTransmissaoNota j(nullptr, &a.dm, &a.gera, &a.nf, &a.seq);
        j.Transmissao().DefineEspera({});
        j.show();
        QVERIFY(QTest::qWaitForWindowExposed(&j));
        // A button that looks like one (flat, it read as the window's title).
        QVERIFY(!j.sBtnTransmitir->autoRaise());
        QTest::mouseClick(j.sBtnTransmitir, Qt::LeftButton);
        qunsetenv("VEK_TRANSMISSOR_FALSO");
        const QString memo = j.mmoMensagens->toPlainText();
        QVERIFY2(memo.contains("NOTA: 000000001 - PROTOCOLO DE TRANSMISSÃO:. 9000000001"), qPrintable(memo));
        QVERIFY(memo.contains("NOTA: 000000002 - PROTOCOLO DE TRANSMISSÃO:. INDISPONÍVEL"));
        QCOMPARE(j.pbAndamento->value(), j.pbAndamento->maximum());
        QCOMPARE(j.pbAndamento->maximum(), 2);
        QVERIFY(j.sBtnTransmitir->isEnabled());
        QVERIFY(j.btnFechar->isEnabled());
        fotografa(j, QStringLiteral("transmissao"));
        QTest::mouseClick(j.btnFechar, Qt::LeftButton);
        QVERIFY(!j.isVisible());
    }
};

QTEST_MAIN(TestJanelasTroca)
#include "test_janelas_troca.moc"
