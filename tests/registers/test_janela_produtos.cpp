/*
 * Drives the product window through its own widgets and checks the grid layout, the alphabetical
 * order, the insert, the search and the empty edit against a test database. Each test builds the
 * same chain by hand: program, scripted dialogs, main data module, tables, product module, then
 * rows and finally the window. The window takes no module as an argument, so the two modules are
 * registered through defineDmPrincipal and defineDmProdutos before it is created. They are
 * unregistered only after the block holding the window has ended, because they live on the test's
 * stack.
 */
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/dialogs/Dialogos.h"
#include "registers/VEKModulosTabelas.h"
#include "registers/VEKdmGruposProdutos.h"
#include "registers/VEKdmProdutos.h"
#include "registers/ui/VEKProdutos.h"
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>
#include <tuple>

using namespace vek;
using dataset::Estado;
using db::Valor;

namespace {

// Clicks by object name, as a user would. A missing or disabled button is reported under its name,
// but QVERIFY2 returns from this helper only, so the calling test goes on with its next line.
void clica(QWidget *janela, const char *botao)
{
    auto *b = janela->findChild<QToolButton *>(QLatin1String(botao));
    QVERIFY2(b && b->isEnabled(), botao);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Returns the messages in the order they were shown, so comparing the whole list also catches an
// extra or repeated message.
QStringList textos(const dialogs::DialogosRoteirizados &r)
{
    QStringList t;
    for (const auto &m : r.mostradas())
        t << m.texto;
    return t;
}


// Products numbered 1, 2, ... in the order given: (group, description, group's description).
void insereProdutos(DadosTeste &dados, std::initializer_list<std::tuple<int, const char *, const char *>> linhas)
{
    // Incremented before it is bound, so the first tuple gets code 1 and three tuples get 1, 2 and
    // 3.
    int codigo = 0;
    for (const auto &[grupo, desc, descGrupo] : linhas)
        dados.executa("INSERT INTO PRODUTOS (COD_GRUPO, COD_PRODUTO, DESC_PRODUTO, DESC_GRUPO) VALUES (:G, :C, :D, :DG)",
                      {{"G", grupo}, {"C", ++codigo}, {"D", QString::fromUtf8(desc)}, {"DG", QString::fromUtf8(descGrupo)}});
}

} // namespace

class TestJanelaProdutos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // The grid as a user sees it: whole titles, the description takes the
    // spare width, rows one line high. The picture goes to $VEK_CAPTURAS
    // (else the program folder).
    void gradeComoUsuarioVe()
    {
        ProgramaTeste programa;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        // The registered address is that of a local, so it must be withdrawn before this function
        // returns.
        defineDmPrincipal(&dm);
        TModulosTabelas tabelas(&dm);
        TdmProdutos produtos(&dm);
        defineDmProdutos(&produtos);
        DadosTeste dados(programa);
        insereProdutos(dados, {
            {1, "MILHO EM ESPIGA", "PRODUTOS AGRÍCOLAS"},
            {12, "QUEIJO MINAS FRESCAL ARTESANAL MATURADO EM CÂMARA FRIA POR SESSENTA DIAS", "LEITE E LATICÍNIOS"},
            {12, "LEITE PASTEURIZADO", "LEITE E LATICÍNIOS"}});
        {
            // Created inside its own block so that the window is gone before the modules are
            // unregistered below.
            auto j = TURXfrmAncestral::Cria<TfrmProdutos>();
            j->show();
            QVERIFY(QTest::qWaitForWindowExposed(j.get()));
            // Lets the event loop run for 50 ms, so that column sizing left for later is finished
            // before the widths are read.
            QTest::qWait(50);
            QTableView *g = j->DBGrid1;
            QHeaderView *h = g->horizontalHeader();
            QCOMPARE(g->model()->rowCount(), 3);
            // The size hint of a section is the width its title needs; a narrower column would cut
            // the title.
            for (int i = 0; i < 2; ++i)
                QVERIFY(h->sectionSize(i) >= h->sectionSizeHint(i));
            QVERIFY(h->sectionSize(1) > h->sectionSize(0)); // the description is the main column
            QVERIFY(h->sectionSize(0) >= g->fontMetrics().horizontalAdvance(QStringLiteral("PRODUTOS AGRÍCOLAS")));
            QVERIFY(!g->wordWrap());
            // Under two font heights there is room for one line only: with a font 16 pixels high
            // the row must stay below 32.
            QVERIFY(g->rowHeight(0) < 2 * g->fontMetrics().height());
            // The search bar shows its choice whole and room to type.
            QVERIFY(j->cbbCampoPesquisa->width() >= j->cbbCampoPesquisa->sizeHint().width());
            // Ten times the widest usual letter: if 'M' takes 11 pixels, the edit needs at least
            // 110.
            QVERIFY(j->edtValorPesquisar->width() >= 10 * j->edtValorPesquisar->fontMetrics().horizontalAdvance('M'));
            const QString pasta = qEnvironmentVariable("VEK_CAPTURAS", programa.pasta());
            // A picture that cannot be written fails the test, so the chosen folder has to exist.
            QVERIFY(j->grab().save(pasta + "/janela_produtos.png"));
        }
        defineDmProdutos(nullptr);
        defineDmPrincipal(nullptr);
    }

    // Groups and the products under them read in Portuguese alphabetical
    // order: "MÁQUINAS ..." before "MUDANÇA" (by code point "Á" came after
    // every plain letter).
    void gruposEmOrdemAlfabetica()
    {
        ProgramaTeste programa;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        defineDmPrincipal(&dm);
        TModulosTabelas tabelas(&dm);
        TdmProdutos produtos(&dm);
        defineDmProdutos(&produtos);
        DadosTeste dados(programa);
        // Inserted in exactly the reverse of the expected order, so a list left in insertion order
        // fails.
        insereProdutos(dados, {
            {47, "MÓVEIS DE ESCRITÓRIO", "MUDANÇA"},
            {30, "TRATOR", "MÁQUINAS E EQUIPAMENTOS AGRÍCOLAS"},
            {12, "LEITE PASTEURIZADO", "LEITE E LATICÍNIOS"}});
        {
            auto j = TURXfrmAncestral::Cria<TfrmProdutos>();
            j->show();
            QVERIFY(QTest::qWaitForWindowExposed(j.get()));
            QComboBox *c = j->dblkcbxCOD_GRUPO;
            // findText gives -1 when the text is absent. The check for >= 0 has to come before the
            // order check, since a missing first group at -1 would count as smaller than the
            // others.
            const int leite = c->findText(QStringLiteral("LEITE E LATICÍNIOS"));
            const int maquinas = c->findText(QStringLiteral("MÁQUINAS E EQUIPAMENTOS AGRÍCOLAS"));
            const int mudanca = c->findText(QStringLiteral("MUDANÇA"));
            QVERIFY(leite >= 0 && maquinas >= 0 && mudanca >= 0);
            QVERIFY2(leite < maquinas && maquinas < mudanca, qPrintable(QStringLiteral("%1 %2 %3").arg(leite).arg(maquinas).arg(mudanca)));
            QAbstractItemModel *m = j->DBGrid1->model();
            // There is one product per group, so column 0 read from top to bottom is the order of
            // the groups themselves.
            QStringList grade;
            for (int i = 0; i < m->rowCount(); ++i)
                grade << m->index(i, 0).data().toString();
            QCOMPARE(grade, (QStringList{"LEITE E LATICÍNIOS", "MÁQUINAS E EQUIPAMENTOS AGRÍCOLAS", "MUDANÇA"}));
        }
        defineDmProdutos(nullptr);
        defineDmPrincipal(nullptr);
    }

    // Include a product through the window: choose the group, type the
    // description, save; the row is in the database with its group's name
    // and the search finds it. Saving an edit that changed nothing cancels it.
    void incluiEEncontra()
    {
        ProgramaTeste programa;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        defineDmPrincipal(&dm);
        TModulosTabelas tabelas(&dm);
        TdmProdutos produtos(&dm);
        defineDmProdutos(&produtos);
        DadosTeste dados(programa);
        dados.executa("INSERT INTO PRODUTOS (COD_GRUPO, COD_PRODUTO, DESC_PRODUTO, DESC_GRUPO) "
                      "VALUES (1, 1, 'MILHO', 'PRODUTOS AGRÍCOLAS')");
        // The row above took code 1 without using the generator. Setting it to 1 makes the next
        // product number 2, which the query after saving relies on.
        dados.executa("SET GENERATOR GEN_PRODUTO TO 1");
        {
            auto j = TURXfrmAncestral::Cria<TfrmProdutos>();
            j->show();
            // A widget reports focus only inside the active window, so the hasFocus check further
            // down needs this activation and the wait after it.
            QApplication::setActiveWindow(j.get());
            QVERIFY(QTest::qWaitForWindowActive(j.get()));
            QVERIFY(!j->dbeDescricao_Produto->isEnabled());

            clica(j.get(), "sBtnIncluir");
            QVERIFY(!j->DBGrid1->isEnabled());
            QVERIFY(j->dblkcbxCOD_GRUPO->hasFocus());
            // The only product stored belongs to another group, so finding this entry shows that
            // the list offers groups that have no products yet.
            const int grupo = j->dblkcbxCOD_GRUPO->findText(QStringLiteral("LEITE E LATICÍNIOS"));
            QVERIFY(grupo >= 0);
            j->dblkcbxCOD_GRUPO->setCurrentIndex(grupo);
            // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
            // user, so the test emits it itself.
            emit j->dblkcbxCOD_GRUPO->activated(grupo);
            j->dbeDescricao_Produto->setFocus();
            QTest::keyClicks(j->dbeDescricao_Produto, "manteiga");
            clica(j.get(), "sBtnSalvar");
            QCOMPARE(textos(roteiro), QStringList{"INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"});
            // Joining the columns checks them in one comparison, and a null in one of them would
            // make the whole text null. The typed "manteiga" must come back in capitals, with
            // group 12 and its name filled in from the choice alone.
            QCOMPARE(dados.valor("SELECT COD_GRUPO || '/' || DESC_PRODUTO || '/' || DESC_GRUPO FROM PRODUTOS "
                                 "WHERE COD_PRODUTO = 2"),
                     Valor("12/MANTEIGA/LEITE E LATICÍNIOS"));
            QVERIFY(j->DBGrid1->isEnabled());
            QVERIFY(!j->dbeDescricao_Produto->isEnabled());
            QCOMPARE(produtos.cdsProdutos.quantidade(), 2);

            produtos.cdsProdutos.primeiro();
            j->edtValorPesquisar->setFocus();
            QTest::keyClicks(j->edtValorPesquisar, "MAN");
            QCOMPARE(produtos.cdsProdutos.valor("COD_PRODUTO"), Valor(qint64(2)));
            // The grid's current row has to follow the dataset when the search moves it.
            QCOMPARE(j->DBGrid1->currentIndex().row(), produtos.cdsProdutos.posicao());

            // Drops the success message, so the next comparison sees only what the empty edit
            // shows.
            roteiro.limpa();
            clica(j.get(), "sBtnEditar");
            clica(j.get(), "sBtnSalvar");
            QCOMPARE(textos(roteiro), QStringList{"Não houve alteração no produto. A operação será CANCELADA!"});
            QCOMPARE(produtos.cdsProdutos.estado(), Estado::Navegacao);
            // The cancelled edit must also end its transaction, not just leave edit mode.
            QVERIFY(!dm.TransacaoAtiva());
            QVERIFY(j->DBGrid1->isEnabled());
        }
        defineDmProdutos(nullptr);
        defineDmPrincipal(nullptr);
    }
};

QTEST_MAIN(TestJanelaProdutos)
#include "test_janela_produtos.moc"
