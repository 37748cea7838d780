/*
 * Drives the window that registers senders, recipients and carriers as a user would, with mouse
 * clicks and keystrokes, against a test database. Each test builds the data modules, publishes
 * them through global setters, adds its parties and only then opens the window. Results are
 * checked on three sides: the widgets, the datasets behind them and the stored rows. Dialogs are
 * scripted, so answers must be queued before the click that asks, and the messages shown can be
 * compared afterwards. The window has to be destroyed before the globals are cleared.
 */
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/inscricao/InscricaoEstadual.h"
#include "registers/VEKModulosTabelas.h"
#include "registers/VEKdmLogradouro.h"
#include "registers/VEKdmRemetenteDestinatarioTransportador.h"
#include "registers/ui/VEKRemetenteDestinatarioTransportador.h"
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace vek;
using dataset::Estado;
using db::Valor;

namespace {

// Clicks a button found by its object name. A missing or disabled button fails the test and
// returns before the click, but only from this helper: the calling test goes on to its next line.
void clica(QWidget *janela, const char *botao)
{
    auto *b = janela->findChild<QToolButton *>(QLatin1String(botao));
    QVERIFY2(b && b->isEnabled(), botao);
    QTest::mouseClick(b, Qt::LeftButton);
}

// The user picks the item shown with this text.
void escolhe(QComboBox *combo, const QString &texto)
{
    const int i = combo->findText(texto);
    QVERIFY2(i >= 0, qPrintable(combo->objectName() + ": " + texto));
    combo->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user.
    // Code connected to that signal would not run without this line.
    emit combo->activated(i);
}

// Sends real key events, so validators, length limits and case conversion apply as they do for a
// user; setText would bypass the validator. The text is added to what the field already holds.
void digita(QLineEdit *edicao, const QString &texto)
{
    edicao->setFocus();
    QTest::keyClicks(edicao, texto);
}

// The messages in the order shown. Comparing the whole list, not just one entry, also proves that
// no other dialog appeared.
QStringList textos(const dialogs::DialogosRoteirizados &r)
{
    QStringList t;
    for (const auto &m : r.mostradas())
        t << m.texto;
    return t;
}

} // namespace

class TestJanelaPartes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // The grid as a user sees it: whole titles, the name column takes the
    // spare width (not the last, mostly empty one), long names stay on one
    // line. The picture goes to $VEK_CAPTURAS (else the program folder).
    void gradeComoUsuarioVe()
    {
        ProgramaTeste programa;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        defineDmPrincipal(&dm);
        TModulosTabelas tabelas(&dm);
        TdmLogradouro logradouro(&dm);
        defineDmLogradouro(&logradouro);
        TdmRemetDestTransp partes(&dm);
        defineDmRemetDestTransp(&partes);
        DadosTeste dados(programa);
        const QString emitente = dados.emitente();
        dm.SetCodEmitenteAtual(emitente);
        // The long name is what puts the grid under pressure: it would wrap or squeeze the other
        // columns if the layout allowed it.
        dados.parte({.codEmitente = emitente, .inscEstadual = "131234567",
                     .nome = "COOPERATIVA AGROPECUÁRIA DOS PRODUTORES RURAIS DO VALE DO RIO VERDE LTDA"});
        dados.parte({.codEmitente = emitente, .tipoCadastrado = 2, .nome = "TRANSPORTES RÁPIDOS SÃO JOÃO"});
        dados.parte({.codEmitente = emitente, .identificacao = "PESSOA FÍSICA", .cpfCnpj = "52998224725",
                     .nome = "JOSÉ DA SILVA"});
        {
            // The window lives in an inner block, so it is gone before the modules it uses are
            // withdrawn below.
            auto j = TURXfrmAncestral::Cria<TfrmRemetenteDestinatarioTransportador>();
            j->show();
            QVERIFY(QTest::qWaitForWindowExposed(j.get()));
            // Gives the event loop a moment after the window is exposed, so that pending resizes
            // are done before widths are measured.
            QTest::qWait(50);
            QTableView *g = j->DBGrid1;
            QHeaderView *h = g->horizontalHeader();
            QCOMPARE(g->model()->rowCount(), 3);
            QCOMPARE(g->model()->columnCount(), 4);
            // A section at least as wide as its size hint shows its title uncut; on failure the
            // title is printed.
            for (int i = 0; i < 4; ++i)
                QVERIFY2(h->sectionSize(i) >= h->sectionSizeHint(i),
                         qPrintable(g->model()->headerData(i, Qt::Horizontal).toString()));
            for (int i = 1; i < 4; ++i)
                QVERIFY(h->sectionSize(0) > h->sectionSize(i));
            QVERIFY(h->sectionSize(3) < g->viewport()->width() / 3);
            QVERIFY(!g->wordWrap());
            // Less than two text lines high means that the long name did not wrap.
            QVERIFY(g->rowHeight(0) < 2 * g->fontMetrics().height());
            const QString pasta = qEnvironmentVariable("VEK_CAPTURAS", programa.pasta());
            QVERIFY(j->grab().save(pasta + "/janela_partes.png"));
        }
        // Withdrawn in the reverse order of their registration, while the modules themselves still
        // exist.
        defineDmRemetDestTransp(nullptr);
        defineDmLogradouro(nullptr);
        defineDmPrincipal(nullptr);
    }

    // Include a party through the window, fill both pages, save, find it by
    // name; then an edit to a company identification is refused at save for
    // its 11 digits before any other rule, and cancelled.
    void incluiEEncontra()
    {
        ProgramaTeste programa;
        dialogs::DialogosRoteirizados roteiro;
        inscricao::VerificadorInscricaoRoteirizado verificador;
        TdmPrincipal dm;
        defineDmPrincipal(&dm);
        TModulosTabelas tabelas(&dm);
        TdmLogradouro logradouro(&dm);
        defineDmLogradouro(&logradouro);
        TdmRemetDestTransp partes(&dm);
        defineDmRemetDestTransp(&partes);
        DadosTeste dados(programa);
        const QString emitente = dados.emitente();
        dm.SetCodEmitenteAtual(emitente);
        // A second party, so that the later search has to choose between rows.
        dados.parte({.codEmitente = emitente, .nome = "ZULMIRA"});
        {
            auto j = TURXfrmAncestral::Cria<TfrmRemetenteDestinatarioTransportador>();
            j->show();
            // A widget only reports focus while its window is active, and the hasFocus checks
            // below depend on that.
            QApplication::setActiveWindow(j.get());
            QVERIFY(QTest::qWaitForWindowActive(j.get()));
            QVERIFY(!j->dbedtNome->isEnabled());

            clica(j.get(), "sBtnIncluir");
            // While a record is being entered the grid is locked, so the user cannot move to
            // another row halfway through.
            QVERIFY(!j->DBGrid1->isEnabled());
            QVERIFY(j->dblkcbbTipoCadastro->hasFocus());
            // A carrier may be anywhere; any other party only in the home state.
            escolhe(j->dblkcbbTipoCadastro, "TRANSPORTADOR");
            // All 5 states in the test tables are offered to a carrier. Switching back to sender
            // must shrink the list to 1, which is checked on the second page.
            QCOMPARE(j->dblkcbbCOD_UF->count(), 5);
            escolhe(j->dblkcbbTipoCadastro, "REMETENTE / DESTINATÁRIO");
            escolhe(j->dbcbbTipoIdentificacao, "PESSOA FÍSICA");
            QVERIFY(!j->dbedtInscEstadual->isEnabled());
            digita(j->dbedtCPFCNPJ, "529.982.247-25999"); // digits only, 11 for a natural person
            // Fourteen digits were typed, 52998224725999, and the last three are dropped. The
            // identification type has to be chosen first, as it sets the limit of 11.
            QCOMPARE(j->dbedtCPFCNPJ->text(), QStringLiteral("52998224725"));
            digita(j->dbedtNome, "maria souza");
            digita(j->dbedtEmail, "Maria@Exemplo.com");

            // The address fields are on the second page and cannot take focus while it is hidden.
            j->pgcPrincipal->setCurrentIndex(1);
            escolhe(j->dblkcbbCOD_PAIS, j->dblkcbbCOD_PAIS->itemText(0));
            QCOMPARE(j->dblkcbbCOD_UF->count(), 1); // a sender stays in the home state
            // Country, state and municipality are picked in that order, and the municipality list
            // is only checked once the state is chosen.
            escolhe(j->dblkcbbCOD_UF, "VELMORA");
            QVERIFY(j->dblkcbbCOD_MUNICIPIO->count() > 0);
            escolhe(j->dblkcbbCOD_MUNICIPIO, j->dblkcbbCOD_MUNICIPIO->itemText(0));
            escolhe(j->dblkcbbCOD_TIPO_LOGRADOURO, j->dblkcbbCOD_TIPO_LOGRADOURO->itemText(0));
            digita(j->dbedtLogradouro, "das acacias");
            digita(j->dbedtNumero, "12a");
            digita(j->dbedtBairro, "centro");
            digita(j->dbedtCEP, "12345-678");
            digita(j->dbedtDESC_COMPLEMENTO[0], "fundos");

            clica(j.get(), "sBtnSalvar");
            QCOMPARE(textos(roteiro), QStringList{"INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"});
            QVERIFY(!dm.TransacaoAtiva());
            // Matches only the normalised values: the name typed in lower case must be stored in
            // capitals, the e-mail in lower case and the document as bare digits.
            const QString codigo =
                dados.valor("SELECT COD_REMET_DEST_TRANSP FROM REMET_DESTIN_TRANSP WHERE DESC_REMET_DESTIN_TRANSP = "
                            "'MARIA SOUZA' AND CPF_CNPJ = '52998224725' AND EMAIL = 'maria@exemplo.com'")
                    .texto();
            QVERIFY(!codigo.isEmpty());
            // The address row refers to the party through COD_USUARIO. Joining the columns with ||
            // checks them all at once, since a NULL in one makes the whole text NULL. The number
            // typed as 12a is stored as 12, and 12345-678 as 12345678.
            QCOMPARE(dados.valor("SELECT COD_EMITENTE || '/' || COD_UF || '/' || NUMERO || '/' || CEP || '/' || "
                                 "DESC_LOGRADOURO || '/' || DESC_COMPLEMENTO1 FROM LOGRADOURO WHERE COD_USUARIO = '"
                                 + codigo + "'"),
                     Valor(emitente + "/14/12/12345678/DAS ACACIAS/FUNDOS"));
            QVERIFY(j->DBGrid1->isEnabled());
            QVERIFY(!j->dbedtNome->isEnabled());

            // Found by name through the search panel; the grid follows.
            partes.cdsRemetenteDestinatarioTransportador.ultimo();
            j->cbbCampoPesquisa->setCurrentIndex(j->cbbCampoPesquisa->findData("DESC_REMET_DESTIN_TRANSP"));
            digita(j->edtValorPesquisar, "MAR");
            QCOMPARE(partes.cdsRemetenteDestinatarioTransportador.valor("COD_REMET_DEST_TRANSP").texto(), codigo);
            const QModelIndex atual = j->DBGrid1->currentIndex();
            QCOMPARE(atual.row(), partes.cdsRemetenteDestinatarioTransportador.posicao());
            QCOMPARE(j->DBGrid1->model()->index(atual.row(), 0).data().toString(), QStringLiteral("MARIA SOUZA"));
            QCOMPARE(j->DBGrid1->model()->index(atual.row(), 1).data().toString(),
                     QStringLiteral("REMETENTE / DESTINATÁRIO"));
            // The address dataset follows the party under the cursor, so the search must have
            // moved it too.
            QCOMPARE(logradouro.cdsLogradouro.valor("COD_USUARIO").texto(), codigo);

            // Drops the success message, so that the next comparison sees only what the refused
            // save shows.
            roteiro.limpa();
            clica(j.get(), "sBtnEditar");
            escolhe(j->dbcbbTipoIdentificacao, "PESSOA JURÍDICA INSCRITA EM VELMORA");
            QVERIFY(j->dbedtInscEstadual->isEnabled());
            clica(j.get(), "sBtnSalvar");
            QCOMPARE(textos(roteiro), QStringList{"O campo CPF/CNPJ deve possuir 14 dígitos."});
            // A refused save keeps the record in edit and puts the cursor in the offending field,
            // so the user can correct it.
            QCOMPARE(partes.cdsRemetenteDestinatarioTransportador.estado(), Estado::Edicao);
            QVERIFY(j->dbedtCPFCNPJ->hasFocus());
            clica(j.get(), "sBtnCancelar");
            // Read from the database, to show that the cancelled change of type was never stored.
            QCOMPARE(dados.valor("SELECT DESC_TIPO_IDENTIFICACAO FROM REMET_DESTIN_TRANSP WHERE COD_REMET_DEST_TRANSP = '"
                                 + codigo + "'"),
                     Valor("PESSOA FÍSICA"));
            QVERIFY(j->DBGrid1->isEnabled());
            QVERIFY(!dm.TransacaoAtiva());

            // Fechar with a new party half typed asks first: "Não" keeps it
            // (address included), "Sim" closes without storing it.
            roteiro.limpa();
            clica(j.get(), "sBtnIncluir");
            digita(j->dbedtNome, "AMANDA");
            // Queued before the click because the question is asked, and must be answered, while
            // the click is still being handled.
            roteiro.responde(dialogs::Nao);
            clica(j.get(), "btnAncestralFechar");
            QCOMPARE(textos(roteiro), QStringList{TURXfrmAncestralVEK::PerguntaDescarteEdicao});
            QVERIFY(j->isVisible());
            QCOMPARE(partes.cdsRemetenteDestinatarioTransportador.estado(), Estado::Insercao);
            QCOMPARE(j->dbedtNome->text(), QStringLiteral("AMANDA"));
            roteiro.responde(dialogs::Sim);
            clica(j.get(), "btnAncestralFechar");
            QVERIFY(!j->isVisible());
            QCOMPARE(dados.valor("SELECT COUNT(*) FROM REMET_DESTIN_TRANSP WHERE DESC_REMET_DESTIN_TRANSP = 'AMANDA'"),
                     Valor(qint64(0)));
        }
        defineDmRemetDestTransp(nullptr);
        defineDmLogradouro(nullptr);
        defineDmPrincipal(nullptr);
    }
};

QTEST_MAIN(TestJanelaPartes)
#include "test_janela_partes.moc"
