// The invoice window offscreen on a real database: the ten tabs in order
// with their Tag page indexes, the mode table, navigation, the item editor
// with its totals (items stay with the draft), the transport tab driven by
// its rules, refused typing (plate, hour) kept with the message, a sender
// picked through the search. With VEK_FOTOS set, every tab of a filled
// draft is saved as a picture.
#include "AmbienteNotas.h"
#include "ControleJanelaEmissao.h"
#include "core/ui/VEKFiltrosDigitacao.h"
#include "invoices/EstadoEmissaoNota.h"
#include "invoices/InclusaoNota.h"
#include "invoices/RegrasTransporte.h"
#include "invoices/ui/GrupoOpcoes.h"
#include "invoices/ui/VEKBuscaRemetenteDestinatario.h"
#include "invoices/ui/VEKEmissaoNota.h"
#include "invoices/VEKdmRequerente.h"
#include "platform/inscricao/InscricaoEstadual.h"
#include "registers/VEKModulosTabelas.h"
#include "registers/VEKdmProdutos.h"
#include "registers/VEKdmRemetenteDestinatarioTransportador.h"
#include "registers/VEKdmLogradouro.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace testes;
using vek::dataset::tagDe;

namespace {

// The modules the window's lists come from, on the fixture's database.
struct AmbienteJanela : ControleJanelaEmissao {
    // Declared first because the modules below take &a.dm in their constructors. Members are
    // destroyed in reverse order, so the database fixture outlives every module built on it.
    AmbienteNotas a;
    TModulosTabelas tabelas{&a.dm};
    TdmLogradouro logradouro{&a.dm};
    TdmRemetDestTransp partes{&a.dm};
    TdmProdutos produtos{&a.dm};
    TdmRequerente requerente{&a.dm};
    // The window gets a pointer to this state, so a test and the window work on the same object:
    // tests set SQNotaAtual or the parties here and read back ItensConfirmados, the item list and
    // the chosen parties.
    EstadoEmissaoNota estado;

    // The four modules are registered before the window is created, because the window looks them
    // up through those registrations and not through its arguments. Turning the order round would
    // build the window with no modules behind its lists.
    AmbienteJanela()
    {
        defineDmLogradouro(&logradouro);
        defineDmRemetDestTransp(&partes);
        defineDmProdutos(&produtos);
        defineDmRequerente(&requerente);
        j = TURXfrmAncestral::Cria<TfrmEmissaoNota>(nullptr, &estado);
    }
    // The window pointer j lives in the base class, which is destroyed after the members above. It
    // is reset here first so that the window goes while its state and modules still exist; then
    // the registrations are cleared in reverse order, so that no pointer to a dead module is left
    // for the next test.
    ~AmbienteJanela()
    {
        j.reset();
        defineDmRequerente(nullptr);
        defineDmProdutos(nullptr);
        defineDmRemetDestTransp(nullptr);
        defineDmLogradouro(nullptr);
    }

    // A new draft as the include leaves it for the tabs built here.
    void mostra()
    {
        // The window must be active, not just shown: QApplication::focusWidget() and the focus
        // changes that commit a box depend on it. A failing QVERIFY here marks the test as failed
        // but leaves only this helper, so the calling test runs on.
        j->show();
        QApplication::setActiveWindow(j.get());
        QVERIFY(QTest::qWaitForWindowActive(j.get()));
    }

    // Begins a header row by hand, without the checks that "Incluir" makes, so the emitter needs
    // no numbers and no registered parties. Tests that want those gates use incluiComPartes() or
    // click sBtnIncluir themselves.
    void rascunho(const QString &natureza = u"VENDA"_s)
    {
        mostra();
        auto &n = a.nf.cdsNotaFiscal;
        n.anexa();
        // The same key goes into the shared state and into the row. The window finds the current
        // invoice by the state, the working set by the field, so both must agree.
        estado.SQNotaAtual = DadosTeste::novoGuid();
        n.defineValor(u"SQ_NOTA_FISCAL"_s, estado.SQNotaAtual);
        n.defineValor(u"COD_EMITENTE"_s, a.emi);
        // Status 4 is a draft throughout these tests, and status 2 an issued invoice that can be
        // neither edited nor deleted.
        n.defineValor(u"COD_STATUS"_s, 4);
        n.defineValor(u"NATUREZA_OPER"_s, natureza);
        n.defineValor(u"TIPO_NOTA"_s, u"SAÍDA"_s);
        n.defineValor(u"DESC_TIPO_REQUERENTE"_s, u"PESSOA JURÍDICA INSCRITA EM VELMORA"_s);
        n.defineValor(u"DESC_TIPO_CIRC"_s, u"INTERNA"_s);
        // True is for a row just added; abreRascunhoGravado() passes false for a row that came
        // from the database. Fields a test changes after this call, such as the requester type in
        // creditoPresumido(), were not seen by it.
        j->PreparaEscrita(true);
    }

    // Reads the header's current row as trimmed text, so padding does not matter in a comparison.
    // Comparing with QString() checks for an empty field, since Qt treats a null and an empty
    // string as equal.
    QString nota(const QString &campo) const { return a.nf.cdsNotaFiscal.valor(campo).texto().trimmed(); }
    // Goes through Money and shows two decimals with a decimal comma, although the pattern is
    // written with a point: a stored 100.25 compares with "100,25". Fields with four decimals are
    // formatted by the tests themselves.
    QString dinheiro(const QString &campo) const
    {
        return Money::deValor(a.nf.cdsNotaFiscal.valor(campo)).formata(u"0.00");
    }

    // Header, sender, recipient, items and carrier rows stored under the key.
    QList<qint64> guardado(const QString &sq)
    {
        // The counts come in a fixed order: header, sender, recipient, items, carrier. So {1, 1,
        // 1, 3, 1} is a complete draft with three items, and five zeros mean that nothing of the
        // invoice reached the database.
        QList<qint64> r;
        for (const char *tab : {"NOTA_FISCAL", "NF_REMETENTE", "NF_DESTINATARIO", "NF_ITENS_NOTA", "NF_TRANSPORTADOR"})
            r << a.conta(QLatin1String(tab), u"SQ_NOTA_FISCAL = '%1'"_s.arg(sq));
        return r;
    }
    // The emitter's numbers installed (or not) and the registered parties.
    void emitentePronto(bool numerosInstalados = true)
    {
        // The column works the other way round from the parameter: 0 means the numbers are
        // installed and 1 that they are not, so the default argument true writes 0.
        a.d->executa(u"UPDATE EMITENTE SET ATUALIZADO_ONLINE = :A WHERE COD_EMITENTE = :E"_s,
                     {{u"A"_s, numerosInstalados ? 0 : 1}, {u"E"_s, a.emi}});
    }
    // A new invoice begun with "Incluir" as a user does, the emitter ready
    // with numbers 1-10, the recipient ANA and the carrier CARLA TRANSPORTES
    // registered; ANA's key.
    QString incluiComPartes()
    {
        // The emitter, both parties and the numbers must be stored before the click, since the
        // include checks them at that moment, as inclusaoPortoes() shows. On return the window
        // should be writing a new row, whose key is in estado.SQNotaAtual.
        emitentePronto();
        const QString ana = a.d->parte({.codEmitente = a.emi, .nome = u"ANA"_s});
        a.d->parte({.codEmitente = a.emi, .tipoCadastrado = 2, .nome = u"CARLA TRANSPORTES"_s});
        a.d->numeros({.codEmitente = a.emi, .primeiro = 1, .ultimo = 10});
        mostra();
        j->sBtnIncluir->click();
        return ana;
    }
    // Supplies the item working set to the base class's four-argument item(). This declaration
    // hides the base one, hence the qualified call. Amounts are given as typed digits with four
    // implied decimals: "25000" is 2,5000.
    void item(const QString &descricao, const QString &quantidade, const QString &unitario)
    {
        ControleJanelaEmissao::item(a.itens.cdsItens_Nota, descricao, quantidade, unitario);
    }
};

// The program's real message box, answered with Enter as a user in a hurry
// would; what it asked and its default button are kept. The scripted
// dialogs come back when it goes.
struct EnterNaCaixa {
    // The dialogs that were installed before, put back by the destructor. They are held by
    // reference, so the object passed in must outlive this one.
    vek::dialogs::Dialogos &anterior;
    // Both stay empty if no message box came up, so a test comparing them with the expected
    // question fails in that case too.
    QString texto, padrao;
    QTimer vigia;
    explicit EnterNaCaixa(vek::dialogs::Dialogos &roteiro) : anterior(roteiro)
    {
        // With no replacement installed the program opens its real QMessageBox, which blocks its
        // caller in a modal event loop until it is answered.
        vek::dialogs::instalaDialogos(nullptr);
        // The timer is what makes the answer possible: it keeps firing inside the modal loop of
        // the box while the test's own line is still waiting for close(), the key press or the
        // click to return.
        QObject::connect(&vigia, &QTimer::timeout, &vigia, [this] {
            auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // On the first ticks there may be no box yet, or one that is not on screen. The timer
            // is left running and looks again 10 ms later.
            if (!caixa || !caixa->isVisible())
                return;
            // Stopped before the key is sent, so the handler cannot run a second time while the
            // box is closing. It answers one box; a second would wait for an answer.
            vigia.stop();
            texto = caixa->text();
            padrao = caixa->defaultButton() ? caixa->defaultButton()->text() : QString();
            // Enter goes to the focused widget, as it does from a keyboard, and to the box itself
            // when nothing has the focus. Which button it presses is therefore decided by the
            // program's own default.
            QTest::keyClick(caixa->focusWidget() ? caixa->focusWidget() : caixa, Qt::Key_Return);
        });
        vigia.start(10);
    }
    ~EnterNaCaixa() { vek::dialogs::instalaDialogos(&anterior); }
};

// Does nothing unless VEK_FOTOS names a folder. Otherwise it walks the visible tabs and leaves the
// last of them current, so a test that goes on afterwards must bring up the tab it needs. A
// picture is named after the label and the page, for example emissao-valores-ts2.png.
void fotografa(QWidget &janela, QTabWidget &abas, const QString &rotulo)
{
    const QString pasta = qEnvironmentVariable("VEK_FOTOS");
    if (pasta.isEmpty())
        return;
    for (int i = 0; i < abas.count(); ++i) {
        if (!abas.isTabVisible(i))
            continue;
        abas.setCurrentIndex(i);
        // Lets the layout and repaint caused by the tab change happen before the picture is taken.
        QCoreApplication::processEvents();
        janela.grab().save(u"%1/emissao-%2-%3.png"_s.arg(pasta, rotulo, abas.widget(i)->objectName()));
    }
}

} // namespace

// Qt Test runs these slots in the order they are declared, and a slot ending in _data supplies the
// rows for the test of the same name. Each test builds its own AmbienteJanela, so no window, state
// or script carries over from one test or row to the next.
class TestJanelaEmissao : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    void abasEmOrdem()
    {
        AmbienteJanela t;
        // The page names do not follow the tab order: ts9 is at index 6, ahead of ts7 at 7 and ts8
        // at 8. Code that needs an index must take it from the tab widget and not from the digits
        // of the name.
        const QStringList nomes{u"ts1"_s, u"ts2"_s, u"ts3"_s, u"ts4"_s, u"ts5"_s,
                                u"ts6"_s, u"ts9"_s, u"ts7"_s, u"ts8"_s, u"ts10"_s};
        const QStringList titulos{u"Cadastro / Pesquisa Nota Pendente"_s, u"Identificação"_s, u"Dados Iniciais"_s,
                                  u"Remetente"_s, u"Destinatário"_s, u"Dados Complementares"_s, u"Transporte"_s,
                                  u"Dados Produtos / Serviços"_s, u"Dados Imposto"_s, u"Dados Adicionais"_s};
        QCOMPARE(t.j->pgc1->count(), 10);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(t.j->pgc1->widget(i)->objectName(), nomes[i]);
            QCOMPARE(t.j->pgc1->tabText(i), titulos[i]);
        }
        // The Tag of each bound control is its tab's index.
        const std::pair<const char *, int> tags[] = {
            {"dblkcbxTipoRequerente", 1}, {"dblkcbbDESC_CFOP", 2}, {"JvDBDateEdit1", 2},
            {"dblkcbxMunicipioInicioTransp", 5}, {"dbrgrpDESTI_IND_COOP", 5}, {"dbrgrpTRANSP_TIPO", 6},
            {"dbedtVLR_FRETE", 6}, {"dbedtTRANSP_PLACA", 6}, {"dblkcbxCST", 7}, {"dbedtQuantidade", 7},
            {"dbedtCERTIF_CREDTO_PR", 8}, {"dbedtVLR_TOTAL_VEK", 8}, {"dbmmoDADOS_ADICS_COMPLEM", 9},
            {"dbedtDADOS_ADIC_GTA", 9}, {"dbgrdNotasCadastradas", 0}};
        for (const auto &[nome, tag] : tags)
            QCOMPARE(tagDe(t.w(QLatin1String(nome))), tag);
        // The names carry two digits, so n = 2 gives sBtnAntAba02 and n = 10 gives sBtnAntAba10.
        // The "previous" buttons start at 02 because the list tab has none.
        for (int n = 2; n <= 10; ++n)
            QVERIFY(t.w(u"sBtnAntAba%1"_s.arg(n, 2, 10, QLatin1Char('0'))));
        for (int n = 2; n <= 9; ++n)
            QVERIFY(t.w(u"sBtnPrxAba%1"_s.arg(n, 2, 10, QLatin1Char('0'))));
        // Looked up with findChild, which simply returns null for a name that does not exist. The
        // last page has no "next" button, although ProximaSheet() itself wraps round.
        QVERIFY(!t.j->findChild<QWidget *>(u"sBtnPrxAba10"_s));
        QCOMPARE(t.w<QLineEdit>(u"jvtmdtHoraSaida"_s)->toolTip(), u"Formato de horas: HH:mm (ex: 03:59)"_s);
        QCOMPARE(t.w<QLineEdit>(u"medtRecuperaNota"_s)->toolTip(), u"Número Nota Fiscal"_s);
        QCOMPARE(t.w<QToolButton>(u"btnIncluirProduto"_s)->toolTip(), u"Cadastro de Produtos"_s);
    }

    // The three flags tell which group of buttons the mode shows: writing and recovery,
    // cancelling, or consulting. Exactly one of them is true in each row.
    void modos_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<bool>("registro");
        QTest::addColumn<bool>("cancelar");
        QTest::addColumn<bool>("consultar");
        QTest::newRow("emissão") << 0 << u"..: Emissão Nota Fiscal"_s << true << false << false;
        QTest::newRow("cancelamento") << 1 << u"..: Cancelamento Nota Fiscal"_s << false << true << false;
        QTest::newRow("consulta") << 2 << u"..: Consulta de Nota Fiscal"_s << false << false << true;
    }
    void modos()
    {
        QFETCH(int, modo);
        AmbienteJanela t;
        // One issued invoice, so that the list has a row in each of the modes and the reprint
        // button has something to act on.
        t.a.d->nota({.codEmitente = t.a.emi, .numero = DadosTeste::numero9(7), .status = 2});
        // The mode is set before the window is shown, so the title and the buttons are checked as
        // they are on the first opening.
        t.j->DefineModo(modo);
        t.j->show();
        QTEST(t.j->windowTitle(), "titulo");
        QTEST(t.j->sBtnIncluir->isVisible(), "registro");
        QTEST(t.j->btnRecuperarNota->isVisible(), "registro");
        QTEST(t.j->sBtnReimprimirNF->isVisible(), "registro");
        QTEST(t.j->sBtnCancelarNotaEmitida->isVisible(), "cancelar");
        QTEST(t.j->sBtnConsultaNotaFiscal->isVisible(), "consultar");
        QVERIFY(t.j->pgc1->isTabVisible(0));
        // Outside writing the list is the sole visible tab, whichever mode is set.
        for (int i = 1; i < 10; ++i)
            QVERIFY(!t.j->pgc1->isTabVisible(i));
        QCOMPARE(t.a.nf.cdsNotaFiscal.quantidade(), 1);
        // The mode's own button sits where the include button is.
        auto *topo = qobject_cast<QBoxLayout *>(t.j->pnlBaseBotosAncestralVEK->layout());
        if (modo == 1)
            QCOMPARE(topo->itemAt(0)->widget(), t.j->sBtnCancelarNotaEmitida);
        if (modo == 2)
            QCOMPARE(topo->itemAt(0)->widget(), t.j->sBtnConsultaNotaFiscal);
        // Binding for mode 0 alone: with an issued invoice listed, reprinting must be possible. In
        // the other modes the second half makes the check true whatever the button's state.
        QVERIFY(t.j->sBtnReimprimirNF->isEnabled() || modo != 0);
    }

    // While writing, "Anterior" on the first visible tab goes to the last.
    void navegacao()
    {
        AmbienteJanela t;
        t.rascunho();
        // Writing hides the list at index 0, so index 1 becomes the first page a user can reach.
        QVERIFY(!t.j->pgc1->isTabVisible(0));
        QCOMPARE(t.j->pgc1->currentIndex(), 1);
        // Going back from index 1 wraps to 9 instead of stopping at the hidden index 0.
        t.clica(u"sBtnAntAba02"_s);
        QCOMPARE(t.j->pgc1->currentIndex(), 9);
        t.clica(u"sBtnAntAba10"_s);
        QCOMPARE(t.j->pgc1->currentIndex(), 8);
        // From 8 the two steps go to 9 and then to 1: moving forward skips the hidden list as
        // well.
        t.j->ProximaSheet();
        t.j->ProximaSheet();
        QCOMPARE(t.j->pgc1->currentIndex(), 1);
    }

    // Items added through the editor: totals on the header, the grid, the
    // duplicate refused, a delete renumbering; nothing stored meanwhile.
    void itens()
    {
        AmbienteJanela t;
        t.rascunho();
        t.item(u"MILHO"_s, u"25000"_s, u"1000"_s); // 2,5000 x 0,1000 typed as digits
        QVERIFY(t.a.mostrou(u"PRODUTO/SERVIÇO cadastrado com sucesso!"_s));
        QCOMPARE(t.a.itens.cdsItens_Nota.quantidade(), 1);
        // 2,5000 x 0,1000 = 0,25.
        QCOMPARE(Money::deValor(t.a.itens.cdsItens_Nota.valor(u"VLR_TOTAL_ITEM"_s)).formata(u"0.00"), u"0,25"_s);
        t.item(u"SOJA"_s, u"10000"_s, u"1000000"_s); // 1 x 100,00
        // The header totals are the sum of the confirmed items: 0,25 + 100,00 = 100,25. They are
        // up to date as soon as an item is confirmed, with nothing saved.
        QCOMPARE(t.dinheiro(u"VLR_TOTAL_PROD_PREST"_s), u"100,25"_s);
        QCOMPARE(t.dinheiro(u"VLR_ICMS_OPER_PREST"_s), u"12,03"_s); // 0.03 + 12.00
        QCOMPARE(t.dinheiro(u"VLR_TOTAL_VEK"_s), u"100,25"_s);
        // The total box below the items shows four decimals, while the header amount is compared
        // with two.
        QCOMPARE(t.w<QLineEdit>(u"edtTotalNota"_s)->text(), u"100,2500"_s);
        // With no item open the editor is at rest: the list counts as confirmed, "edit" is
        // offered, and "confirm" and the choices are locked. The next lines check these together
        // because they must change together.
        QVERIFY(t.estado.ItensConfirmados);
        QVERIFY(t.w(u"sBtnEditaItensNota"_s)->isEnabled());
        QVERIFY(!t.w(u"sBtnConfirmaItensNota"_s)->isEnabled());
        QVERIFY(!t.w(u"dblkcbxCST"_s)->isEnabled());

        // The same description with another unit value, 0,0100 instead of 100,00. It is still a
        // duplicate, so the amounts do not make an item different.
        t.item(u"SOJA"_s, u"10000"_s, u"100"_s);
        QVERIFY(t.a.mostrou(u"Produto / Serviço já existente na lista."_s));
        // The refusal leaves the third row open in editing, so the list counts as unconfirmed
        // until that row is corrected or cancelled.
        QVERIFY(!t.estado.ItensConfirmados);
        QVERIFY(t.a.itens.cdsItens_Nota.emEdicao());
        // Answers are queued before the click, because the question is asked and answered while
        // the click is being handled.
        t.a.roteiro.responde(vek::dialogs::Sim);
        t.clica(u"sBtnCancelarItens"_s);
        // Cancelling drops the open row alone; the two confirmed items stay and the list counts as
        // confirmed again.
        QCOMPARE(t.a.itens.cdsItens_Nota.quantidade(), 2);
        QVERIFY(t.estado.ItensConfirmados);

        // Delete acts on the current row, so the cursor is moved to MILHO first. SOJA, until then
        // item 2, must become item 1, and the total falls from 100,25 to 100,00.
        t.a.itens.cdsItens_Nota.primeiro();
        t.a.roteiro.responde(vek::dialogs::Sim);
        t.clica(u"sBtnDeletaItensNota"_s);
        QCOMPARE(t.a.itens.cdsItens_Nota.quantidade(), 1);
        QCOMPARE(t.a.itens.cdsItens_Nota.valor(u"ITEM_NOTA"_s).inteiro(), 1);
        QCOMPARE(t.dinheiro(u"VLR_TOTAL_PROD_PREST"_s), u"100,00"_s);
        // The items stay with the draft until the whole invoice is stored.
        QCOMPARE(t.a.conta(u"NF_ITENS_NOTA"_s), 0);
    }

    // A missing choice: the required-field message names it and the item
    // stays in editing.
    void itemIncompleto()
    {
        AmbienteJanela t;
        t.rascunho();
        t.clica(u"sBtnAdicionaItensNota"_s);
        t.clica(u"sBtnConfirmaItensNota"_s);
        // One message, however many fields are missing: the check stops at the first one. The text
        // is matched by its ending, so the test does not depend on which field that is.
        QVERIFY(t.a.roteiro.mostradas().size() == 1);
        QVERIFY(t.a.roteiro.mostradas().first().texto.contains(u") de preenchimento OBRIGATÓRIO!"_s));
        QVERIFY(t.a.itens.cdsItens_Nota.emEdicao());
        QVERIFY(!t.estado.ItensConfirmados);

        // Every choice made but no amounts typed: the quantity is named.
        auto &itens = t.a.itens.cdsItens_Nota;
        // The codes are written straight into the working set instead of being chosen in the
        // boxes. That fills the required choices and leaves the amounts as the only thing missing.
        for (const auto &[campo, codigo] : {std::pair{"COD_GRUPO", 1}, {"COD_ORIGEM", 0}, {"COD_CST", 0},
                                            {"COD_ALIQ_ICMS_ITEM", 2}, {"COD_BS_CALC_REDUZ_ITEM", 53},
                                            {"COD_CRED_PRESUMIDO_ITEM", 54}})
            itens.defineValor(QLatin1String(campo), codigo);
        itens.defineValor(u"DESC_ITEM"_s, u"MILHO"_s);
        itens.defineValor(u"SIGLA_UND"_s, u"UN"_s);
        // Forgets the earlier message, so that the count below covers this second attempt alone.
        t.a.roteiro.limpa();
        t.clica(u"sBtnConfirmaItensNota"_s);
        QCOMPARE(t.a.roteiro.mostradas().size(), 1);
        // The unit value is missing too, but the quantity is checked first and is the one named.
        QCOMPARE(t.a.roteiro.mostradas().first().texto,
                 u"Campo ( QUANTIDADE - (PRODUTO / SERVIÇO) ) deverá ter valor MAIOR que 0 (ZERO)!"_s);
        QVERIFY(itens.emEdicao());
        QVERIFY(!t.estado.ItensConfirmados);
    }

    // Quantity and unit value must be above zero: a pasted "-" is refused
    // (a typed one is dropped), and a value not above zero (however it got there) is
    // refused by the item's save with the field named; nothing is counted.
    void valoresNaoPositivos_data()
    {
        // In each row one amount is wrong and the other good, so the label in the message tells
        // which check refused it. Zero is tested beside a negative value because the rule is
        // "greater than 0", not "not negative".
        QTest::addColumn<QString>("quantidade");
        QTest::addColumn<QString>("unitario");
        QTest::addColumn<QString>("rotulo");
        QTest::newRow("quantidade negativa") << u"-5"_s << u"100"_s << u"QUANTIDADE - (PRODUTO / SERVIÇO)"_s;
        QTest::newRow("quantidade zero") << u"0"_s << u"100"_s << u"QUANTIDADE - (PRODUTO / SERVIÇO)"_s;
        QTest::newRow("unitário negativo") << u"5"_s << u"-0,01"_s << u"VALOR UNITÁRIO - (PRODUTO / SERVIÇO)"_s;
        QTest::newRow("unitário zero") << u"5"_s << u"0"_s << u"VALOR UNITÁRIO - (PRODUTO / SERVIÇO)"_s;
    }
    void valoresNaoPositivos()
    {
        QFETCH(QString, quantidade);
        QFETCH(QString, unitario);
        QFETCH(QString, rotulo);
        AmbienteJanela t;
        t.rascunho();
        auto &itens = t.a.itens.cdsItens_Nota;
        t.clica(u"sBtnAdicionaItensNota"_s);
        // The choices are filled with valid codes so that a refusal further down can come from the
        // amounts alone.
        for (const auto &[campo, codigo] : {std::pair{"COD_GRUPO", 1}, {"COD_ORIGEM", 0}, {"COD_CST", 0},
                                            {"COD_ALIQ_ICMS_ITEM", 2}, {"COD_BS_CALC_REDUZ_ITEM", 53},
                                            {"COD_CRED_PRESUMIDO_ITEM", 54}})
            itens.defineValor(QLatin1String(campo), codigo);
        itens.defineValor(u"DESC_ITEM"_s, u"MILHO"_s);
        itens.defineValor(u"SIGLA_UND"_s, u"UN"_s);

        // Pasted into the boxes: a sign is refused whole, with its message,
        // never dropped to make another number.
        for (const char *caixa : {"dbedtQuantidade", "dbedtValor_Unitario"}) {
            auto *e = t.w<QLineEdit>(QLatin1String(caixa));
            // The box's page has to be the current one, or the box could not take the focus and
            // the paste.
            t.mostraAba(e);
            e->setFocus();
            // Everything is selected, so a paste that was accepted would replace the whole
            // content; the unchanged 0,0000 then shows that nothing of it was taken.
            e->selectAll();
            QGuiApplication::clipboard()->setText(u"-5,0000"_s);
            t.a.roteiro.limpa();
            QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(e->text(), u"0,0000"_s);
            // One message for each box, since the script is cleared on every turn. A second
            // message on the same paste would fail here.
            QCOMPARE(t.a.roteiro.mostradas().size(), 1);
            QCOMPARE(t.a.roteiro.mostradas().first().texto,
                     MensagemColagemRecusada(TipoDigitacao::Quantidade, u"-5,0000"_s));
        }
        // Leaving the box commits what it shows. The check that follows proves that the refused
        // text did not reach the field by that way either.
        t.sai();
        QCOMPARE(Money::deValor(itens.valor(u"QUANTIDADE_ITEM"_s)).formata(u"0.0000"), u"0,0000"_s);

        // Values not above zero reach the working set some other way.
        itens.defineValor(u"QUANTIDADE_ITEM"_s, Money::leTexto(quantidade)->paraValor());
        // Written past the boxes and their typing filter, so the save is tested as the last guard
        // on its own.
        itens.defineValor(u"VLR_UNIT_ITEM"_s, Money::leTexto(unitario)->paraValor());
        t.a.roteiro.limpa();
        t.clica(u"sBtnConfirmaItensNota"_s);
        QCOMPARE(t.a.roteiro.mostradas().size(), 1);
        QCOMPARE(t.a.roteiro.mostradas().first().texto, u"Campo ( %1 ) deverá ter valor MAIOR que 0 (ZERO)!"_s.arg(rotulo));
        QVERIFY(itens.emEdicao());
        QVERIFY(!t.estado.ItensConfirmados);
        // A refused item adds nothing to the header: neither the product total nor the ICMS moves
        // from zero, even with values present in the open row.
        QCOMPARE(t.dinheiro(u"VLR_TOTAL_PROD_PREST"_s), u"0,00"_s);
        QCOMPARE(t.dinheiro(u"VLR_ICMS_OPER_PREST"_s), u"0,00"_s);
    }

    // Walks the transport type through own, third party and none on one draft. In the type group
    // option 0 is PRÓPRIO, 2 is DE TERCEIROS and 3 is TANGIDO; each choice must set the fields and
    // open or lock the boxes that go with it.
    void transporte()
    {
        AmbienteJanela t;
        t.rascunho();
        // A new draft starts as own transport: the plate can be typed and there is no freight to
        // charge.
        QCOMPARE(t.nota(u"TRANSP_TIPO"_s), u"PRÓPRIO"_s);
        QVERIFY(t.w(u"dbedtTRANSP_PLACA"_s)->isEnabled());
        QVERIFY(!t.w(u"dbedtVLR_FRETE"_s)->isEnabled());
        t.escolhe(u"dbrgrpTRANSP_TIPO"_s, 2); // DE TERCEIROS
        QCOMPARE(t.nota(u"TRANSP_TIPO"_s), u"DE TERCEIROS"_s);
        // Choosing a third party also fills two answers not yet given: not hired so far, and
        // freight paid by "OUTROS". In that state the freight opens, while plate and carrier
        // search stay locked until a carrier is hired.
        QCOMPARE(t.nota(u"TRANSP_JA_CONTRATADO"_s), u"NÃO"_s);
        QCOMPARE(t.nota(u"TRANSP_FRETE_POR_CONTA"_s), u"OUTROS"_s);
        QVERIFY(t.w(u"dbedtVLR_FRETE"_s)->isEnabled());
        QVERIFY(!t.w(u"dbedtTRANSP_PLACA"_s)->isEnabled());
        QVERIFY(!t.w(u"btnPesquisaTransportador"_s)->isEnabled());
        // The requirement is marked twice on the field, by tag 2 and by the obrigatorio flag.
        // campoGTA() shows the same tag going back to 0 once a field is no longer needed.
        QCOMPARE(t.a.nf.cdsNotaFiscal.campo(u"VLR_FRETE"_s).tag, 2);
        QVERIFY(t.a.nf.cdsNotaFiscal.campo(u"VLR_FRETE"_s).obrigatorio);

        // Freight typed and left: the freight ICMS from the stored keys.
        t.a.nf.cdsNotaFiscal.defineValor(u"VLR_ALIQ_FRETE"_s, 2);
        // Both fields hold the keys of chosen rows, not percentages, in spite of the VLR_ prefix.
        // They are set before the freight is typed because leaving the freight box is what
        // computes its ICMS.
        t.a.nf.cdsNotaFiscal.defineValor(u"VLR_CREDTO_PRES"_s, 31);
        // The freight box takes two implied decimals, so "10000" is 100,00; in the quantity box
        // the same digits are 1,0000.
        t.digita(u"dbedtVLR_FRETE"_s, u"10000"_s);
        t.sai();
        QCOMPARE(t.dinheiro(u"VLR_FRETE"_s), u"100,00"_s);
        QCOMPARE(t.dinheiro(u"VLR_ICMS_FRTE"_s), u"9,60"_s);

        // With no transport the freight already typed is set back to zero, so it cannot stay in
        // the invoice behind a locked box.
        t.escolhe(u"dbrgrpTRANSP_TIPO"_s, 3); // TANGIDO/ SEM TRANSPORTE
        QCOMPARE(t.nota(u"TRANSP_TIPO"_s), u"TANGIDO"_s);
        QCOMPARE(t.dinheiro(u"VLR_FRETE"_s), u"0,00"_s);
        // Goes through the rules' own list of transport controls. Everything but the type group
        // must be locked, and the group stays open because it is the one way out of this choice.
        // The control's name is printed when a check fails.
        for (const QString &c : vek::transporte::ControlesTransporte())
            if (c != vek::transporte::controle::GrupoTipo)
                QVERIFY2(!t.w(c)->isEnabled(), qPrintable(c));
    }

    // The transport-service nature does not allow third-party transport. The choice is refused
    // with a message, and both the field and the group on screen go back to PRÓPRIO, so that what
    // is shown and what is stored agree.
    void naturezaTransporte()
    {
        AmbienteJanela t;
        t.rascunho(u"PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"_s);
        t.escolhe(u"dbrgrpTRANSP_TIPO"_s, 2);
        QVERIFY(t.a.mostrou(vek::transporte::kMensagemTipoNatureza));
        QCOMPARE(t.nota(u"TRANSP_TIPO"_s), u"PRÓPRIO"_s);
        QCOMPARE(t.w<TGrupoOpcoes>(u"dbrgrpTRANSP_TIPO"_s)->ItemIndex(), 0);
    }

    // A refused plate: the message, the typed text kept, nothing stored.
    void placa()
    {
        AmbienteJanela t;
        t.rascunho();
        // Too short for a plate. The box is judged when it is left, not while it is being typed
        // in.
        t.digita(u"dbedtTRANSP_PLACA"_s, u"AB12"_s);
        t.sai();
        QVERIFY(t.a.mostrou(vek::transporte::kMensagemPlaca));
        QCOMPARE(t.w<QLineEdit>(u"dbedtTRANSP_PLACA"_s)->text(), u"AB12"_s);
        // From here until a good plate is typed the box and the field differ on purpose: the user
        // sees the text to correct, the draft holds none.
        QCOMPARE(t.nota(u"TRANSP_PLACA"_s), QString());
        // The older form with a hyphen is accepted and stored in capitals: abc-1234 becomes
        // ABC-1234. The form with a letter among the digits, below, is accepted as well.
        t.digita(u"dbedtTRANSP_PLACA"_s, u"abc-1234"_s);
        t.sai();
        QCOMPARE(t.nota(u"TRANSP_PLACA"_s), u"ABC-1234"_s);
        t.digita(u"dbedtTRANSP_PLACA"_s, u"BRA2E19"_s);
        t.sai();
        QCOMPARE(t.nota(u"TRANSP_PLACA"_s), u"BRA2E19"_s);
        // The script was not cleared in this test, so a count of 1 means that neither accepted
        // plate brought a message.
        QCOMPARE(t.a.roteiro.mostradas().size(), 1);
    }

    void hora()
    {
        AmbienteJanela t;
        t.rascunho();
        t.digita(u"jvtmdtHoraSaida"_s, u"25:99"_s);
        t.sai();
        QVERIFY(t.a.mostrou(u"Formato de horas: HH:mm (ex: 03:59)"_s));
        QCOMPARE(t.w<QLineEdit>(u"jvtmdtHoraSaida"_s)->text(), u"25:99"_s);
        // ValidaHora() can be asked again after the message and still says no, because the refused
        // text is kept in the box.
        QVERIFY(!t.j->ValidaHora());
        t.digita(u"jvtmdtHoraSaida"_s, u"03:59"_s);
        // Nothing left the box after this typing, so the answer follows the text in it and not a
        // value stored earlier.
        QVERIFY(t.j->ValidaHora());
    }

    // A refused hour keeps the user on its page whichever way the page was
    // asked to change, and the tab bar marks the page shown; a good hour
    // lets the same move go.
    void horaRecusadaMantemPagina_data()
    {
        // The hour box is on ts3, at index 2. A forward move therefore aims at index 3 and a
        // backward one at index 1.
        QTest::addColumn<QString>("como");
        QTest::addColumn<int>("destino");
        QTest::newRow("clique na aba Remetente") << u"aba"_s << 3;
        QTest::newRow("Próximo") << u"proximo"_s << 3;
        QTest::newRow("Anterior") << u"anterior"_s << 1;
        QTest::newRow("Ctrl+Tab") << u"ctrltab"_s << 3;
        QTest::newRow("roda sobre as abas") << u"roda"_s << 3;
    }
    void horaRecusadaMantemPagina()
    {
        QFETCH(QString, como);
        QFETCH(int, destino);
        AmbienteJanela t;
        t.rascunho();
        QTabWidget *abas = t.j->pgc1;
        QWidget *inicial = t.w(u"ts3"_s);
        auto *hora = t.w<QLineEdit>(u"jvtmdtHoraSaida"_s);
        // Makes one attempt to change the page in the way the row names. It is run twice with the
        // same gesture, first with a bad hour and then with a good one; the second run proves that
        // the gesture works and that the hour was what stopped the first.
        const auto tenta = [&] {
            if (como == u"aba") {
                QTest::mouseClick(abas->tabBar(), Qt::LeftButton, {}, abas->tabBar()->tabRect(destino).center());
            } else if (como == u"proximo") {
                QTest::mouseClick(t.w<QToolButton>(u"sBtnPrxAba03"_s), Qt::LeftButton);
            } else if (como == u"anterior") {
                QTest::mouseClick(t.w<QToolButton>(u"sBtnAntAba03"_s), Qt::LeftButton);
            } else if (como == u"ctrltab") {
                // Sent to the focused widget, as a keyboard would. The hour box does not use
                // Ctrl+Tab, so the key travels up to the tab widget, which changes the page.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
            } else {
                QTabBar *barra = abas->tabBar();
                const QPoint p = barra->tabRect(barra->currentIndex()).center();
                // One notch of the wheel towards the user (-120), over the current tab. A tab bar
                // takes this as a move to the next tab, with no click and no change of focus
                // beforehand.
                QWheelEvent roda(p, barra->mapToGlobal(p), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                 Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(barra, &roda);
            }
            // Anything the page change put off, such as a return to the earlier page or to the
            // box, has happened before the checks start.
            QCoreApplication::processEvents();
        };
        t.digita(u"jvtmdtHoraSaida"_s, u"25:99"_s);
        t.a.roteiro.limpa();
        tenta();
        // Exactly one message. Leaving the box and changing the page are both occasions to check
        // the hour, and the user must not be told twice.
        QCOMPARE(t.a.roteiro.mostradas().size(), 1);
        QCOMPARE(t.a.roteiro.mostradas().first().texto, u"Formato de horas: HH:mm (ex: 03:59)"_s);
        QCOMPARE(abas->currentWidget(), inicial);
        // Compared separately from the page above because a tab widget takes currentIndex() from
        // its bar and currentWidget() from its stack. The two must not drift apart after a
        // refusal.
        QCOMPARE(abas->currentIndex(), abas->indexOf(inicial));
        // The cursor is back in the hour box with the typed text untouched, so the user can
        // correct it at once.
        QCOMPARE(QApplication::focusWidget(), hora);
        QCOMPARE(hora->text(), u"25:99"_s);
        // Limited to one of the five rows, since all of them would write the same file name.
        if (const QString pasta = qEnvironmentVariable("VEK_FOTOS"); !pasta.isEmpty() && como == u"aba")
            t.j->grab().save(u"%1/emissao-hora-recusada.png"_s.arg(pasta));

        t.digita(u"jvtmdtHoraSaida"_s, u"03:59"_s);
        t.a.roteiro.limpa();
        tenta();
        QCOMPARE(t.a.roteiro.mostradas().size(), 0);
        QCOMPARE(abas->currentIndex(), destino);
        QCOMPARE(abas->currentWidget(), abas->widget(destino));
    }

    // The sender picked through the search: boxes, header, the transport
    // start, and the transport tab opened for the place.
    void remetentePelaBusca()
    {
        AmbienteJanela t;
        // The place 774 is given here so that it can be followed below from the register into the
        // header's transport start.
        const QString ana = t.a.d->parte({.codEmitente = t.a.emi, .nome = u"ANA D'ÁVILA"_s, .municipio = 774});
        const QString bia = t.a.d->parte({.codEmitente = t.a.emi, .nome = u"BIA"_s});
        t.rascunho();
        // Takes the place of running the search as a modal dialog. It shows the search, puts its
        // working set on the wanted party and returns whether the party was found; true counts as
        // the user's choice and false as closing without one.
        t.j->ExecutaBusca = [&](TfrmBuscaRemetenteDestinatario &busca) {
            busca.show();
            return busca.ConjuntoBuscado()->localiza(u"COD_REMET_DEST_TRANSP"_s, ana);
        };
        t.clica(u"btnPesquisaRemetente"_s);
        QCOMPARE(t.w<QLineEdit>(u"edtRemDescricao"_s)->text(), u"ANA D'ÁVILA"_s);
        QCOMPARE(t.w<QLineEdit>(u"edtRemCpfCnpj"_s)->text(), u"11.444.777/0001-61"_s);
        QCOMPARE(t.w<QLineEdit>(u"edtRemTipo"_s)->text(), u"REMETENTE"_s);
        QCOMPARE(t.w<QLineEdit>(u"edtRemCep"_s)->text(), u"12345-678"_s);
        QCOMPARE(t.nota(u"DESC_REMETENTE"_s), u"ANA D'ÁVILA"_s);
        // The box above shows the document with its punctuation, while the header stores digits
        // only.
        QCOMPARE(t.nota(u"REMETENTE_CPF_CNPJ"_s), u"11444777000161"_s);
        // Choosing a sender also fills where the transport starts, both code and name, from the
        // sender's own place.
        QCOMPARE(t.nota(u"COD_MUNICIP_INI_TRANSP"_s), u"774"_s);
        QCOMPARE(t.nota(u"DESC_MUNICIP_INI_TRANSP"_s), u"SÃO JOÃO DAS PALMEIRAS"_s);
        QCOMPARE(t.estado.ObjRemetente->CodRemetDestTransp(), ana);
        // Own transport takes its carrier from the invoice's parties, so the carrier search opens
        // once there is a sender.
        QVERIFY(t.w(u"btnPesquisaTransportador"_s)->isEnabled());

        // The recipient in the same place (by code): no transport.
        t.j->ExecutaBusca = [&](TfrmBuscaRemetenteDestinatario &busca) {
            busca.show();
            return busca.ConjuntoBuscado()->localiza(u"COD_REMET_DEST_TRANSP"_s, ana);
        };
        t.clica(u"btnPesquisaDestinatario"_s);
        // Sender and recipient are the same party here, so their places are equal. The type is
        // emptied and its group locked, because there is no way to travel.
        QCOMPARE(t.nota(u"TRANSP_TIPO"_s), QString());
        QVERIFY(!t.w(u"dbrgrpTRANSP_TIPO"_s)->isEnabled());
        Q_UNUSED(bia);
    }

    // A certificate above ICMS less credit: the message once, and the box
    // shows the 0 that counts; the difference itself is accepted. No
    // certificate is never refused, even with more credit than ICMS.
    void certificado()
    {
        AmbienteJanela t;
        t.rascunho();
        t.item(u"SOJA"_s, u"10000"_s, u"1000000"_s); // 100,00 at 12 %: ICMS 12,00
        QCOMPARE(t.dinheiro(u"VLR_ICMS_OPER_PREST"_s), u"12,00"_s);
        auto *caixa = t.w<QLineEdit>(u"dbedtCERTIF_CREDTO_PR"_s);
        t.a.roteiro.limpa();
        // "1201" is 12,01, one cent above the 12,00 that the certificate may cover.
        t.digita(u"dbedtCERTIF_CREDTO_PR"_s, u"1201"_s);
        t.sai();
        QCOMPARE(t.a.roteiro.mostradas().size(), 1);
        // Only the start of the message is compared, as the rest of the text goes on after the
        // field's name.
        QVERIFY(t.a.roteiro.mostradas().first().texto.startsWith(u"!!! ATENÇÃO !!!\n\r O valor do campo \"CERTIFICADO CRÉDITO PR\""_s));
        // The refused amount becomes zero in the box and in the field, so the tax to collect stays
        // at 12,00 - 0,00. A plate or an hour is treated differently: its refused text is kept.
        QCOMPARE(caixa->text(), u"0,00"_s);
        QCOMPARE(t.dinheiro(u"VLR_CERTIF_CREDTO_PR"_s), u"0,00"_s);
        QCOMPARE(t.dinheiro(u"VLR_ICMS_RECOLHER"_s), u"12,00"_s);
        // In and out of the box again: nothing more to say.
        for (int i = 0; i < 3; ++i) {
            // Each visit checks the box again when it is left. The 0,00 put there by the refusal
            // must pass, or the user could not leave without a new message.
            caixa->setFocus();
            t.sai();
        }
        QCOMPARE(t.a.roteiro.mostradas().size(), 1);
        // "1200" is 12,00, equal to the limit. It is accepted and leaves 12,00 - 12,00 = 0,00 to
        // collect.
        t.digita(u"dbedtCERTIF_CREDTO_PR"_s, u"1200"_s);
        t.sai();
        QCOMPARE(caixa->text(), u"12,00"_s);
        QCOMPARE(t.dinheiro(u"VLR_CERTIF_CREDTO_PR"_s), u"12,00"_s);
        QCOMPARE(t.dinheiro(u"VLR_ICMS_RECOLHER"_s), u"0,00"_s);
        QCOMPARE(t.a.roteiro.mostradas().size(), 1);

        // More presumed credit than ICMS and no certificate typed.
        t.digita(u"dbedtCERTIF_CREDTO_PR"_s, u"0"_s);
        t.sai();
        // A credit of 20,00 against 12,00 of ICMS puts the certificate's limit at -8,00. Compared
        // plainly, even a certificate of 0 would be above it, so zero has to be let through as its
        // own case.
        t.a.nf.cdsNotaFiscal.defineValor(u"VLR_CRED_PRES_PROD"_s, Money::deInteiro(20).paraValor());
        t.a.roteiro.limpa();
        for (int i = 0; i < 3; ++i) {
            caixa->setFocus();
            t.sai();
        }
        // value(0) gives a default message when the list is empty, so building the failure text
        // does not depend on there being one.
        QVERIFY2(t.a.roteiro.mostradas().isEmpty(), qPrintable(t.a.roteiro.mostradas().value(0).texto));
        QCOMPARE(caixa->text(), u"0,00"_s);
        // 12,00 - 20,00 is below zero, but the amount to collect stops at 0,00 and does not turn
        // negative.
        QCOMPARE(t.dinheiro(u"VLR_ICMS_RECOLHER"_s), u"0,00"_s);
    }

    // Amounts typed digit by digit keep every digit and the decimal point
    // (the box's length never cuts them); on leaving the box shows the whole
    // stored value. A paste is taken as the amount it shows, or refused
    // whole with a message: never turned into another number.
    void valoresDigitados()
    {
        AmbienteJanela t;
        t.rascunho();
        auto &itens = t.a.itens.cdsItens_Nota;
        t.clica(u"sBtnAdicionaItensNota"_s);
        itens.defineValor(u"COD_GRUPO"_s, 1);
        itens.defineValor(u"DESC_ITEM"_s, u"SOJA"_s);
        itens.defineValor(u"COD_ORIGEM"_s, 0);
        itens.defineValor(u"SIGLA_UND"_s, u"UN"_s);
        itens.defineValor(u"COD_CST"_s, 0);
        itens.defineValor(u"COD_ALIQ_ICMS_ITEM"_s, 2);
        itens.defineValor(u"COD_BS_CALC_REDUZ_ITEM"_s, 53);
        itens.defineValor(u"COD_CRED_PRESUMIDO_ITEM"_s, 54);
        auto *quantidade = t.w<QLineEdit>(u"dbedtQuantidade"_s);
        // Twelve digits, eight before the decimal comma and four after it, so a box that limited
        // its length to its formatted text would lose some of them.
        const QString digitos = u"191234567890"_s;
        // Each digit comes in at the right and pushes the others one place to the left: "1" gives
        // 0,0001, "19" gives 0,0019, and the fifth digit is the first to pass the comma, 1,9123.
        const QStringList vistos{u"0,0001"_s, u"0,0019"_s, u"0,0191"_s, u"0,1912"_s, u"1,9123"_s, u"19,1234"_s,
                                 u"191,2345"_s, u"1912,3456"_s, u"19123,4567"_s, u"191234,5678"_s, u"1912345,6789"_s,
                                 u"19123456,7890"_s};
        // An empty text clears the box, so the first key starts from nothing and not from the
        // digits of an earlier value.
        t.digita(u"dbedtQuantidade"_s, QString());
        for (int i = 0; i < digitos.size(); ++i) {
            QTest::keyClick(quantidade, digitos[i].toLatin1());
            QCOMPARE(quantidade->text(), vistos[i]);
        }
        t.digita(u"dbedtValor_Unitario"_s, u"10000"_s); // 1,0000
        t.sai();
        // While being typed in, the box shows no thousands separators; they appear once it is
        // left.
        QCOMPARE(quantidade->text(), u"19.123.456,7890"_s);
        QCOMPARE(Money::deValor(itens.valor(u"QUANTIDADE_ITEM"_s)).formata(u"0.0000"), u"19123456,7890"_s);
        t.clica(u"sBtnConfirmaItensNota"_s);
        QVERIFY(t.estado.ItensConfirmados);
        // Confirming the item shows the row again. The box must come back with all twelve digits,
        // not with a shortened amount.
        QCOMPARE(quantidade->text(), u"19.123.456,7890"_s);
        const Money icms = Money::deValor(t.a.nf.cdsNotaFiscal.valor(u"VLR_ICMS_OPER_PREST"_s));
        // The certificates below, 123,45 and later 1.050,00, have to fit within this tax or they
        // would be refused as in certificado(). The check makes sure that the item produced a
        // large enough amount.
        QVERIFY(icms > Money::deInteiro(1000));

        auto *certificado = t.w<QLineEdit>(u"dbedtCERTIF_CREDTO_PR"_s);
        t.digita(u"dbedtCERTIF_CREDTO_PR"_s, QString());
        const QStringList certificados{u"0,01"_s, u"0,12"_s, u"1,23"_s, u"12,34"_s, u"123,45"_s};
        for (int i = 0; i < certificados.size(); ++i) {
            // '1' + i types 1, 2, 3, 4 and 5 in turn. This box has two decimals, so the third
            // digit is the first to pass the comma: 1,23.
            QTest::keyClick(certificado, char('1' + i));
            QCOMPARE(certificado->text(), certificados[i]);
        }
        t.sai();
        QCOMPARE(t.dinheiro(u"VLR_CERTIF_CREDTO_PR"_s), u"123,45"_s);
        const auto recolher = [&] { return Money::deValor(t.a.nf.cdsNotaFiscal.valor(u"VLR_ICMS_RECOLHER"_s)); };
        const Money aRecolher = recolher();
        // There is no presumed credit on this draft, so the amount to collect and the certificate
        // must add up to the whole ICMS.
        QCOMPARE((aRecolher + Money::deValor(t.a.nf.cdsNotaFiscal.valor(u"VLR_CERTIF_CREDTO_PR"_s))).formata(),
                 icms.formata());

        // Pastes: a sign or letters refused whole, the amount kept.
        for (const QString &colado : {u"-50,00"_s, u"-5,0000"_s, u"1e9"_s}) {
            // Cleared on every turn, so that each of the three texts has to bring its own message.
            // They cover a sign with two decimals, a sign with four, and a letter among digits.
            t.a.roteiro.limpa();
            QGuiApplication::clipboard()->setText(colado);
            t.mostraAba(certificado);
            certificado->setFocus();
            certificado->selectAll();
            QTest::keyClick(certificado, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(t.a.roteiro.mostradas().size(), 1);
            QVERIFY2(t.a.roteiro.mostradas().first().texto.startsWith(u"Valor colado não aceito: \""_s + colado + u'"'),
                     qPrintable(t.a.roteiro.mostradas().first().texto));
            // Dropping the sign from "-50,00" would have given 50,00. The earlier amount staying
            // in place shows that the text was not reduced to its digits.
            QCOMPARE(certificado->text(), u"123,45"_s);
            t.sai();
            QCOMPARE(t.dinheiro(u"VLR_CERTIF_CREDTO_PR"_s), u"123,45"_s);
            // The refused paste must not reach the calculation either, even after the box is left.
            QCOMPARE(recolher().formata(), aRecolher.formata());
        }
        // An amount as it stands is taken.
        t.a.roteiro.limpa();
        QGuiApplication::clipboard()->setText(u"1.050,00"_s);
        certificado->setFocus();
        certificado->selectAll();
        QTest::keyClick(certificado, Qt::Key_V, Qt::ControlModifier);
        // The separator of thousands is understood and not taken for a decimal point. With the
        // focus in it the box shows 1050,00, and after it is left 1.050,00.
        QCOMPARE(certificado->text(), u"1050,00"_s);
        t.sai();
        QVERIFY(t.a.roteiro.mostradas().isEmpty());
        QCOMPARE(certificado->text(), u"1.050,00"_s);
        QCOMPARE(t.dinheiro(u"VLR_CERTIF_CREDTO_PR"_s), u"1050,00"_s);
        QCOMPARE(recolher().formata(), (icms - Money::deInteiro(1050)).formata());
        fotografa(*t.j, *t.j->pgc1, u"valores"_s);
    }

    // "Somar Frete à Nota?" = "SIM": freight in the total, the freight
    // rate and credit forced to the fixed rows and locked.
    void freteSomadoANota()
    {
        AmbienteJanela t;
        t.rascunho();
        // 1 x 1.000,00, since "10000000" has four implied decimals. With 50,00 of freight added
        // below, the invoice comes to 1.050,00.
        t.item(u"SOJA"_s, u"10000"_s, u"10000000"_s);
        // The freight box is locked under own transport, so the third-party choice has to come
        // before the freight is typed.
        t.escolhe(u"dbrgrpTRANSP_TIPO"_s, 2);
        t.digita(u"dbedtVLR_FRETE"_s, u"5000"_s);
        t.sai();
        t.escolhe(u"dbrgrpSOMAR_FRETE_NOTA"_s, 0);
        QCOMPARE(t.nota(u"SOMAR_FRETE_TOTAL_NOTA"_s), u"SIM"_s);
        QCOMPARE(t.dinheiro(u"VLR_TOTAL_VEK"_s), u"1050,00"_s);
        // 52 and 54 are the keys of the fixed rows for rate and credit. cstSemTributacao() checks
        // that an item gets the same two, and 53 for the base.
        QCOMPARE(t.a.nf.cdsNotaFiscal.valor(u"VLR_ALIQ_FRETE"_s).inteiro(), 52);
        QCOMPARE(t.a.nf.cdsNotaFiscal.valor(u"VLR_CREDTO_PRES"_s).inteiro(), 54);
        QVERIFY(!t.w(u"dblkcbxVLR_ALIQ_FRETE"_s)->isEnabled());
        // The freight is also carried by the items; with one item on the invoice the whole 50,00
        // falls on it.
        QCOMPARE(Money::deValor(t.a.itens.cdsItens_Nota.valor(u"VLR_FRETE_ITEM"_s)).formata(u"0.00"), u"50,00"_s);
    }

    // CST 40: the three rate choices forced to the fixed rows and locked.
    void cstSemTributacao()
    {
        AmbienteJanela t;
        t.rascunho();
        t.clica(u"sBtnAdicionaItensNota"_s);
        auto *cst = t.w<QComboBox>(u"dblkcbxCST"_s);
        int i = -1;
        // Stops at the first entry that starts with 40. If there is none, i stays -1 and the check
        // after the loop fails before the index is used.
        for (int k = 0; k < cst->count() && i < 0; ++k)
            if (cst->itemText(k).startsWith(u"40"_s))
                i = k;
        QVERIFY(i >= 0);
        cst->setCurrentIndex(i);
        // setCurrentIndex() alone does not emit activated(), which a combo box sends only for a
        // choice made by the user. The window reacts to that signal, so the test sends it.
        emit cst->activated(i);
        const auto &c = t.a.itens.cdsItens_Nota;
        QCOMPARE(c.valor(u"COD_CST"_s).inteiro(), 40);
        QCOMPARE(c.valor(u"COD_ALIQ_ICMS_ITEM"_s).inteiro(), 52);
        QCOMPARE(c.valor(u"COD_BS_CALC_REDUZ_ITEM"_s).inteiro(), 53);
        QCOMPARE(c.valor(u"COD_CRED_PRESUMIDO_ITEM"_s).inteiro(), 54);
        // Locked as well as filled: otherwise the user could choose a rate again under a CST that
        // has none.
        for (const char *n : {"dblkcbxAliquota_Produto", "dblkcbxBase_Calc_Red_DE", "dblkcbxCredito_Presumido_Prod"})
            QVERIFY2(!t.w(QLatin1String(n))->isEnabled(), n);
    }

    // A rural producer selling to a company may choose a presumed credit;
    // to a natural person not.
    void creditoPresumido_data()
    {
        // The recipient's document alone decides between the two rows; nothing else about the
        // party changes.
        QTest::addColumn<QString>("documento");
        QTest::addColumn<bool>("aberto");
        QTest::newRow("CNPJ") << u"11444777000161"_s << true;
        QTest::newRow("CPF") << u"52998224725"_s << false;
    }
    void creditoPresumido()
    {
        QFETCH(QString, documento);
        QFETCH(bool, aberto);
        AmbienteJanela t;
        const QString dest = t.a.d->parte({.codEmitente = t.a.emi, .cpfCnpj = documento, .nome = u"COMPRADOR"_s});
        t.rascunho();
        // Set after rascunho(), which writes a company as the requester. It has to be in place
        // before the recipient is picked, because picking is when the group is opened or locked.
        t.a.nf.cdsNotaFiscal.defineValor(u"DESC_TIPO_REQUERENTE"_s, u"PRODUTOR RURAL PESSOA FÍSICA"_s);
        t.j->ExecutaBusca = [&](TfrmBuscaRemetenteDestinatario &busca) {
            busca.show();
            return busca.ConjuntoBuscado()->localiza(u"COD_REMET_DEST_TRANSP"_s, dest);
        };
        t.clica(u"btnPesquisaDestinatario"_s);
        QCOMPARE(t.w(u"dbrgrpDESTI_IND_COOP"_s)->isEnabled(), aberto);
        QCOMPARE(t.nota(u"DESTI_IND_COOP"_s), u"NÃO"_s);
        // With the group locked the answer stays "NÃO" and there is no further choice to follow.
        if (!aberto)
            return;
        // The groups depend on one another: "SIM" here opens the second group and its lookup, and
        // "SIM" there opens the refund amount and makes it required.
        t.escolhe(u"dbrgrpDESTI_IND_COOP"_s, 0);
        QVERIFY(t.w(u"dbrgrpDESTI_IND_COOP1"_s)->isEnabled());
        QVERIFY(t.w(u"dblkcbxTipoDestinatarioRessarcido"_s)->isEnabled());
        t.escolhe(u"dbrgrpDESTI_IND_COOP1"_s, 0);
        QVERIFY(t.w(u"dbedtVLR_RESSARCIMENTO"_s)->isEnabled());
        QVERIFY(t.a.nf.cdsNotaFiscal.campo(u"VLR_RESSARCIMENTO"_s).obrigatorio);
        // Going back to "NÃO" at the top must undo what hangs below it: the second group is locked
        // and its answer returns to "NÃO", so no refund is kept that the user can no longer see
        // how to change.
        t.escolhe(u"dbrgrpDESTI_IND_COOP"_s, 1);
        QVERIFY(!t.w(u"dbrgrpDESTI_IND_COOP1"_s)->isEnabled());
        QCOMPARE(t.nota(u"RESSARC_CRDTO_PRESUMIDO"_s), u"NÃO"_s);
    }

    // Blank lines leave the additional-data memo when it is left.
    void memoSemLinhasVazias()
    {
        AmbienteJanela t;
        t.rascunho();
        auto *memo = t.w<QPlainTextEdit>(u"dbmmoDADOS_ADICS_COMPLEM"_s);
        t.mostraAba(memo);
        memo->setFocus();
        QTest::keyClicks(memo, u"PRIMEIRA"_s);
        // The memo ends up with four lines: PRIMEIRA, three spaces, SEGUNDA and an empty one. A
        // line of spaces counts as blank too, so two lines remain, joined by a carriage return and
        // line feed with no break at the end.
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, u"   "_s);
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, u"SEGUNDA"_s);
        QTest::keyClick(memo, Qt::Key_Return);
        t.sai();
        QCOMPARE(t.a.nf.cdsNotaFiscal.valor(u"DADOS_ADICS_COMPLEM"_s).texto(), u"PRIMEIRA\r\nSEGUNDA"_s);
    }

    // Third party already hired: the carrier from the register; without a
    // state registration the freight opens and becomes required, with a
    // valid one of the home state it stays locked.
    void transportadorContratado_data()
    {
        // The second column is what the scripted check answers about the registration: 0 accepts
        // it and 1 does not. In the first row there is no registration, so the freight opens
        // although the check would answer 0.
        QTest::addColumn<QString>("inscricao");
        QTest::addColumn<int>("resultado");
        QTest::addColumn<bool>("freteAberto");
        QTest::newRow("sem inscrição") << QString() << 0 << true;
        QTest::newRow("inscrição da sede") << u"123456789"_s << 0 << false;
        QTest::newRow("inscrição de fora") << u"987654321"_s << 1 << true;
    }
    void transportadorContratado()
    {
        QFETCH(QString, inscricao);
        QFETCH(int, resultado);
        QFETCH(bool, freteAberto);
        // Declared before the fixture, so it is there when the window is created and goes after
        // the window is gone.
        vek::inscricao::VerificadorInscricaoRoteirizado verificador(resultado);
        AmbienteJanela t;
        const QString carla = t.a.d->parte({.codEmitente = t.a.emi, .tipoCadastrado = 2,
                                            .inscEstadual = inscricao, .nome = u"CARLA TRANSPORTES"_s});
        t.rascunho();
        t.escolhe(u"dbrgrpTRANSP_TIPO"_s, 2);
        // Option 0 is "hired". It opens the carrier search, which stays locked for a third party
        // not yet hired.
        t.escolhe(u"dbrgrpTRANSP_JA_CONTRATADO"_s, 0);
        QVERIFY(t.w(u"btnPesquisaTransportador"_s)->isEnabled());
        int tipoBusca = 0;
        t.j->ExecutaBusca = [&](TfrmBuscaRemetenteDestinatario &busca) {
            busca.show();
            // Kept so the test can see for which kind of party the window opened the search; 4 is
            // the kind for a hired carrier.
            tipoBusca = busca.TipoBusca;
            return busca.ConjuntoBuscado()->localiza(u"COD_REMET_DEST_TRANSP"_s, carla);
        };
        t.clica(u"btnPesquisaTransportador"_s);
        QCOMPARE(tipoBusca, 4);
        QCOMPARE(t.w<QLineEdit>(u"edtTRANSP_DESCRICAO"_s)->text(), u"CARLA TRANSPORTES"_s);
        QCOMPARE(t.nota(u"DESC_TRANSPORTADOR"_s), u"CARLA TRANSPORTES"_s);
        QCOMPARE(t.nota(u"TRANSP_IDENTIFICACAO"_s), u"11444777000161"_s); // paid by "OUTROS"
        // Open and required go together in each of the three rows: a freight that must be given
        // can be typed, and one that is locked is not asked for.
        QCOMPARE(t.w(u"dbedtVLR_FRETE"_s)->isEnabled(), freteAberto);
        QCOMPARE(t.a.nf.cdsNotaFiscal.campo(u"VLR_FRETE"_s).obrigatorio, freteAberto);
        // The carrier copy is required once a transport with a carrier exists.
        QVERIFY(t.a.transp.cdsTransportadorNF.campo(u"DESC_TRANSPORTADOR"_s).obrigatorio
                == t.j->RegrasTransporte().Obrigatorio(vek::transporte::campo::Transportador));
        QCOMPARE(t.estado.ObjTransportador->CodRemetDestTransp(), carla);
    }

    // What was typed in the transport boxes survives the next choice.
    void digitadoSobreviveEscolha()
    {
        AmbienteJanela t;
        t.rascunho();
        t.escolhe(u"dbrgrpTRANSP_TIPO"_s, 2);
        t.escolhe(u"dbrgrpTRANSP_JA_CONTRATADO"_s, 0);
        // Neither this box nor the next is left with sai() before the choice that follows. The
        // choice refreshes the transport tab, and without taking in the typed text first it would
        // put the old, empty values back over it.
        t.digita(u"dbedtTRANSP_RENAVAM"_s, u"12345678901"_s);
        t.digita(u"dbedtVOL_ESPECIE"_s, u"CAIXA"_s);
        t.escolhe(u"dbrgrpTRANSP_FRETE_POR_CONTA"_s, 0);
        QCOMPARE(t.nota(u"TRANSP_FRETE_POR_CONTA"_s), u"REMETENTE"_s);
        QCOMPARE(t.nota(u"TRANSP_RENAVAM"_s), u"12345678901"_s);
        QCOMPARE(t.nota(u"VOL_ESPECIE"_s), u"CAIXA"_s);
        // With the sender paying, the identification is not for the user to type. In
        // transportadorContratado() the freight is paid by "OUTROS" and the field is filled from
        // the carrier.
        QVERIFY(!t.w(u"dbedtTRANSP_IDENTIF"_s)->isEnabled());
    }

    // Own transport: the carrier is one of the invoice's own parties.
    void transportadorProprio()
    {
        AmbienteJanela t;
        const QString ana = t.a.d->parte({.codEmitente = t.a.emi, .nome = u"ANA"_s});
        t.rascunho();
        // The parties are put straight into the shared state instead of being picked through the
        // search, since the carrier list is built from their codes.
        t.estado.ObjRemetente->setCodRemetDestTransp(ana);
        // This code belongs to no registered party, so it adds no row. Its apostrophe also has to
        // get through the filter without breaking it.
        t.estado.ObjDestinatario->setCodRemetDestTransp(u"OUTRO'CODIGO"_s);
        QStringList listados;
        // Returns false, as when the search is closed without a choice; it is there to list what
        // was offered. The carrier box must stay empty afterwards.
        t.j->ExecutaBusca = [&](TfrmBuscaRemetenteDestinatario &busca) {
            busca.show();
            for (int i = 0; i < busca.ConjuntoBuscado()->quantidade(); ++i)
                listados << busca.ConjuntoBuscado()->textoEm(i, busca.ConjuntoBuscado()->campo(u"DESC_TRANSPORTADOR"_s));
            return false;
        };
        t.clica(u"btnPesquisaTransportador"_s);
        QCOMPARE(listados, QStringList{u"ANA"_s});
        QCOMPARE(t.w<QLineEdit>(u"edtTRANSP_DESCRICAO"_s)->text(), QString());
    }

    // Choosing the transport-service nature locks the freight lookups on
    // the fixed rows and leaves only the transport product group.
    void naturezaServicoTransporte()
    {
        AmbienteJanela t;
        t.rascunho();
        auto *natureza = t.w<QComboBox>(u"dblkcbxNaturezaOperacao"_s);
        const int i = natureza->findText(u"PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"_s);
        QVERIFY(i >= 0);
        natureza->setCurrentIndex(i);
        // The signal is sent by hand because setting the index from code does not count as a
        // user's choice.
        emit natureza->activated(i);
        QCOMPARE(t.nota(u"NATUREZA_OPER"_s), u"PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"_s);
        QCOMPARE(t.w<QLineEdit>(u"edtNaturezaOperacao"_s)->text(), u"PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"_s);
        QVERIFY(!t.w(u"dblkcbxVLR_ALIQ_FRETE"_s)->isEnabled());
        QCOMPARE(t.a.nf.cdsNotaFiscal.valor(u"VLR_ALIQ_FRETE"_s).inteiro(), 52);
        auto *grupos = t.w<QComboBox>(u"dblkcbxGrupo_Produto"_s);
        // Checked first, because the loop below would pass on an empty list without having
        // compared anything.
        QVERIFY(grupos->count() > 0);
        // The group's code is in the second column of the combo's model; the visible text is in
        // the first.
        for (int k = 0; k < grupos->count(); ++k)
            QVERIFY(grupos->model()->index(k, 1).data().toString() == u"11"_s);
        QVERIFY(!t.j->FreteAplicavel());
    }

    // Recovery is offered only outside writing and when an issued invoice exists.
    void recuperacao()
    {
        AmbienteJanela t;
        t.mostra();
        // No invoice is stored yet, so there is nothing to recover even though the window is not
        // writing.
        QVERIFY(!t.j->btnRecuperarNota->isEnabled());
        t.j->close();
        t.a.d->nota({.codEmitente = t.a.emi, .numero = DadosTeste::numero9(3), .status = 2});
        // A second window on the same state and modules, created after the invoice was stored. It
        // shows that the button follows what the database holds when the window opens.
        auto j2 = TURXfrmAncestral::Cria<TfrmEmissaoNota>(nullptr, &t.estado);
        j2->show();
        QVERIFY(j2->btnRecuperarNota->isEnabled());
        QVERIFY(j2->medtRecuperaNota->isEnabled());
        j2->close();
    }

    // The product list follows the chosen group; the register button opens
    // the product register and the list is read again after it.
    void produtosDoGrupo()
    {
        AmbienteJanela t;
        t.a.d->executa(u"INSERT INTO PRODUTOS (COD_GRUPO, COD_PRODUTO, DESC_PRODUTO) VALUES (1, 9001, 'MILHO')"_s);
        t.a.d->executa(u"INSERT INTO PRODUTOS (COD_GRUPO, COD_PRODUTO, DESC_PRODUTO) VALUES (2, 9002, 'TORA')"_s);
        t.rascunho();
        t.clica(u"sBtnAdicionaItensNota"_s);
        auto *grupo = t.w<QComboBox>(u"dblkcbxGrupo_Produto"_s);
        auto *produto = t.w<QComboBox>(u"dblkcbxProdutos"_s);
        // Chooses a group by the code in the model's second column, as its text may change. It
        // sends activated() for the window to react, and returns false if the code is not listed,
        // so the test fails there and not on a wrong product list.
        const auto escolheGrupo = [&](int codigo) {
            for (int k = 0; k < grupo->count(); ++k)
                if (grupo->model()->index(k, 1).data().toInt() == codigo) {
                    grupo->setCurrentIndex(k);
                    emit grupo->activated(k);
                    return true;
                }
            return false;
        };
        QVERIFY(escolheGrupo(1));
        // The other stored product, TORA, belongs to group 2 and must not be offered.
        QCOMPARE(produto->count(), 1);
        QCOMPARE(produto->itemText(0), u"MILHO"_s);
        int aberturas = 0;
        // Takes the place of opening the product register: it counts the call and adds a product
        // as a user would there. The list must then hold MILHO and AVEIA without the group being
        // chosen again.
        t.j->AbreCadastroProdutos = [&](QWidget *) {
            ++aberturas;
            t.a.d->executa(u"INSERT INTO PRODUTOS (COD_GRUPO, COD_PRODUTO, DESC_PRODUTO) VALUES (1, 9003, 'AVEIA')"_s);
        };
        t.clica(u"btnIncluirProduto"_s);
        QCOMPARE(aberturas, 1);
        QCOMPARE(produto->count(), 2);
    }

    // A saved draft opened for editing: its party copies, items and
    // transport as stored, the item keys ready for the duplicate check.
    void abreRascunhoGravado()
    {
        AmbienteJanela t;
        const QString sq = t.a.d->nota({.codEmitente = t.a.emi, .status = 4, .itens = 2});
        t.mostra();
        QVERIFY(t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, sq));
        // The steps of opening a draft are made by hand: the row is located, put in editing and
        // its key given to the state, and then PreparaEscrita(false) loads the rest. The row must
        // be the current one before edita(), which acts on where the cursor is.
        t.a.nf.cdsNotaFiscal.edita();
        t.estado.SQNotaAtual = sq;
        t.j->PreparaEscrita(false);
        QCOMPARE(t.w<QLineEdit>(u"edtRemDescricao"_s)->text(), u"REMETENTE DE TESTE"_s);
        QCOMPARE(t.w<QLineEdit>(u"edtDestDescricao"_s)->text(), u"DESTINATÁRIO DE TESTE"_s);
        QCOMPARE(t.w<QLineEdit>(u"edtTRANSP_DESCRICAO"_s)->text(), u"TRANSPORTADOR DE TESTE"_s);
        QCOMPARE(t.a.itens.cdsItens_Nota.quantidade(), 2);
        // The duplicate check works from this list and not from the rows themselves, so it has to
        // be filled for stored items too. The refused item at the end of the test depends on it.
        QCOMPARE(t.estado.ListaAuxiliarItens.size(), 2);
        QVERIFY(t.estado.ItensConfirmados);
        QCOMPARE(t.nota(u"TRANSP_TIPO"_s), u"PRÓPRIO"_s);
        QVERIFY(t.w(u"dbedtTRANSP_PLACA"_s)->isEnabled());
        QVERIFY(!t.w(u"dbedtVLR_FRETE"_s)->isEnabled());
        QCOMPARE(t.dinheiro(u"VLR_TOTAL_PROD_PREST"_s), u"20,00"_s);
        t.item(u"PRODUTO 1 DE TESTE"_s, u"10000"_s, u"1000"_s);
        QVERIFY(t.a.mostrou(u"Produto / Serviço já existente na lista."_s));
    }

    // Editing a saved draft takes the exit date the box shows: a day still
    // in the box's range stays; a day gone by shows blank and is cleared,
    // so the issue asks for it instead of printing the old day unseen.
    void edicaoDataSaida_data()
    {
        // Days are counted from today, so the rows mean the same whenever the test is run.
        QTest::addColumn<int>("dias");
        QTest::addColumn<bool>("mantida");
        QTest::newRow("hoje") << 0 << true;
        QTest::newRow("daqui a dois dias") << 2 << true;
        QTest::newRow("três dias atrás") << -3 << false;
    }
    void edicaoDataSaida()
    {
        QFETCH(int, dias);
        QFETCH(bool, mantida);
        AmbienteJanela t;
        t.emitentePronto();
        const QString sq = t.a.d->nota({.codEmitente = t.a.emi, .status = 4, .itens = 1});
        const QDate gravada = vek::hoje().addDays(dias);
        // Written straight to the table, since the box would not let a past day through. Three
        // days back is how a draft looks when it was saved and then left.
        t.a.d->executa(u"UPDATE NOTA_FISCAL SET DATA_SAIDA_ENTRADA = :D WHERE SQ_NOTA_FISCAL = :S"_s,
                       {{u"D"_s, gravada}, {u"S"_s, sq}});
        t.mostra();
        QVERIFY(t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, sq));
        t.j->actdbAncestralEditarExecute();
        QVERIFY(t.a.nf.cdsNotaFiscal.emEdicao());
        const vek::db::Valor data = t.a.nf.cdsNotaFiscal.valor(u"DATA_SAIDA_ENTRADA"_s);
        auto *caixa = t.w<QDateEdit>(u"JvDBDateEdit1"_s);
        if (mantida) {
            QCOMPARE(data.data(), gravada);
            QCOMPARE(caixa->date(), gravada);
        } else {
            // The field is null and the box blank, so the two agree. A box showing nothing over an
            // old stored day would let that day through to the issue.
            QVERIFY(data.ehNulo());
            QCOMPARE(caixa->text().trimmed(), QString());
        }
    }

    // The exit date picked in the calendar or typed, within today ... today
    // + 10, is what the box keeps on leaving, what is stored, and what shows
    // when the draft is reopened; the same on the reopened draft.
    void dataSaidaEscolhida()
    {
        AmbienteJanela t;
        const QString ana = t.incluiComPartes();
        QVERIFY(t.a.nf.cdsNotaFiscal.emEdicao());
        const QString sq = t.estado.SQNotaAtual;
        auto *caixa = t.w<QDateEdit>(u"JvDBDateEdit1"_s);
        const QDate hoje = vek::hoje();
        // Reads the column from the database itself, so the checks after each save do not merely
        // repeat what the working set has in memory.
        const auto gravada = [&] {
            return t.a.valor(u"SELECT DATA_SAIDA_ENTRADA FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL = '%1'"_s.arg(sq)).data();
        };

        t.escolheNoCalendario(u"JvDBDateEdit1"_s, hoje.addDays(4));
        QCOMPARE(caixa->date(), hoje.addDays(4));
        t.clicaEm(u"jvtmdtHoraSaida"_s); // leaving the box
        QCOMPARE(caixa->date(), hoje.addDays(4));
        QCOMPARE(t.a.nf.cdsNotaFiscal.valor(u"DATA_SAIDA_ENTRADA"_s).data(), hoje.addDays(4));

        t.digitaDia(u"JvDBDateEdit1"_s, hoje.addDays(2).toString(u"dd"_s));
        t.clicaEm(u"jvtmdtHoraSaida"_s);
        QCOMPARE(caixa->date(), hoje.addDays(2));
        QCOMPARE(t.a.nf.cdsNotaFiscal.valor(u"DATA_SAIDA_ENTRADA"_s).data(), hoje.addDays(2));
        fotografa(*t.j, *t.j->pgc1, u"data-saida"_s);

        // A save needs at least a confirmed item, and the sender makes the draft complete enough
        // to be stored.
        t.buscaEscolhe(u"btnPesquisaRemetente"_s, ana);
        t.item(u"MILHO"_s, u"10000"_s, u"1000"_s);
        t.clica(u"sBtnGravar"_s);
        QVERIFY(t.a.mostrou(u"INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"_s));
        QCOMPARE(gravada(), hoje.addDays(2));

        // The draft reopened: its day shown; another one picked and stored.
        QVERIFY(t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, sq));
        t.j->sBtnEditar->click();
        QVERIFY(t.a.nf.cdsNotaFiscal.emEdicao());
        QCOMPARE(caixa->date(), hoje.addDays(2));
        // Ten days ahead is the last day the box takes, so this also covers the upper edge of the
        // range.
        t.escolheNoCalendario(u"JvDBDateEdit1"_s, hoje.addDays(10));
        t.clicaEm(u"jvtmdtHoraSaida"_s);
        QCOMPARE(caixa->date(), hoje.addDays(10));
        // The message of the first save is still in the script. Without clearing it, the check
        // after the second save would pass even if that save failed.
        t.a.roteiro.limpa();
        t.clica(u"sBtnGravar"_s);
        QVERIFY(t.a.mostrou(u"INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"_s));
        QCOMPARE(gravada(), hoje.addDays(10));
        QVERIFY(t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, sq));
        t.j->sBtnEditar->click();
        QCOMPARE(caixa->date(), hoje.addDays(10));
    }

    // The include's gates: numbers never installed and a register without
    // carriers refuse (no row added); no free number only warns.
    void inclusaoPortoes_data()
    {
        // Each of the first three rows takes away one condition, and the last has them all. The
        // final column tells whether the include goes on in spite of the message: with no free
        // number it does, since a draft carries no number yet.
        QTest::addColumn<bool>("instalados");
        QTest::addColumn<bool>("transportador");
        QTest::addColumn<bool>("numeros");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("incluiu");
        QTest::newRow("sem sequência instalada") << false << true << true
                                                 << TInclusaoNotaRN::kMensagemSemSequenciaInstalada << false;
        QTest::newRow("sem transportador") << true << false << true << TInclusaoNotaRN::kMensagemSemPartes << false;
        QTest::newRow("sem número livre") << true << true << false << TInclusaoNotaRN::kMensagemSemNumeroLivre << true;
        QTest::newRow("liberada") << true << true << true << QString() << true;
    }
    void inclusaoPortoes()
    {
        QFETCH(bool, instalados);
        QFETCH(bool, transportador);
        QFETCH(bool, numeros);
        QFETCH(QString, mensagem);
        QFETCH(bool, incluiu);
        AmbienteJanela t;
        t.emitentePronto(instalados);
        // The sender side is present in all rows, so the refusal for missing parties comes from
        // the carrier alone.
        t.a.d->parte({.codEmitente = t.a.emi, .nome = u"ANA"_s});
        if (transportador)
            t.a.d->parte({.codEmitente = t.a.emi, .tipoCadastrado = 2, .nome = u"CARLA TRANSPORTES"_s});
        if (numeros)
            t.a.d->numeros({.codEmitente = t.a.emi, .primeiro = 1, .ultimo = 10});
        t.mostra();
        t.j->sBtnIncluir->click();
        const auto &mostradas = t.a.roteiro.mostradas();
        if (mensagem.isEmpty()) {
            QVERIFY(mostradas.isEmpty());
        } else {
            QCOMPARE(mostradas.size(), 1);
            QCOMPARE(mostradas.first().texto, mensagem);
            // Only the missing register is an error; the others are warnings.
            QCOMPARE(mostradas.first().tipo == vek::dialogs::Tipo::Erro, mensagem == TInclusaoNotaRN::kMensagemSemPartes);
        }
        // A refused include must leave no trace: no editing, the list tab still visible and no row
        // in the working set. An accepted one changes all three together.
        QCOMPARE(t.a.nf.cdsNotaFiscal.emEdicao(), incluiu);
        QCOMPARE(t.j->pgc1->isTabVisible(0), !incluiu);
        QCOMPARE(t.a.nf.cdsNotaFiscal.quantidade(), incluiu ? 1 : 0);
        if (!incluiu)
            return;
        QCOMPARE(t.j->pgc1->currentIndex(), 1);
        QCOMPARE(t.nota(u"COD_STATUS"_s), u"4"_s);
        QCOMPARE(t.nota(u"COD_EMITENTE"_s), t.a.emi);
        QCOMPARE(t.nota(u"DESC_TIPO_CIRC"_s), u"INTERNA"_s);
        QCOMPARE(t.nota(u"SQ_NOTA_FISCAL"_s), t.estado.SQNotaAtual);
        // A draft has no number even when free ones exist.
        QCOMPARE(t.nota(u"NUMERO_NOTA"_s), QString());
        QCOMPARE(t.a.nf.cdsNotaFiscal.valor(u"DATA_SAIDA_ENTRADA"_s).data(), vek::hoje());
        QCOMPARE(t.j->JvDBDateEdit1->date(), vek::hoje());
        // Reprinting is not offered while a draft is being written, and the GTA box below is
        // closed because no item asks for it yet.
        QVERIFY(!t.j->sBtnReimprimirNF->isEnabled());
        QVERIFY(!t.w(u"dbedtDADOS_ADIC_GTA"_s)->isEnabled());
        // The row exists in the working set alone; the table stays empty until "Gravar".
        QCOMPARE(t.a.conta(u"NOTA_FISCAL"_s), 0);
    }

    // A new draft with two items abandoned: nothing of it anywhere.
    void desfazRascunhoNovo()
    {
        AmbienteJanela t;
        const QString ana = t.incluiComPartes();
        // Copied before the cancel, because the key is still needed afterwards to look for
        // leftovers in the tables.
        const QString sq = t.estado.SQNotaAtual;
        t.buscaEscolhe(u"btnPesquisaRemetente"_s, ana);
        t.item(u"MILHO"_s, u"10000"_s, u"1000"_s);
        t.item(u"SOJA"_s, u"10000"_s, u"2000"_s);
        QCOMPARE(t.a.itens.cdsItens_Nota.quantidade(), 2);
        t.a.roteiro.limpa();
        // The first answer is "Não", to show that the question can be declined without loss; the
        // same button is then pressed again with "Sim".
        t.a.roteiro.responde(vek::dialogs::Nao);
        t.j->sBtnCancelar->click();
        QVERIFY(t.a.mostrou(u"Deseja CANCELAR a INCLUSÃO/EDIÇÃO da nota fiscal?"_s));
        QVERIFY(t.a.nf.cdsNotaFiscal.emEdicao()); // "Não": still writing
        t.a.roteiro.responde(vek::dialogs::Sim);
        t.j->sBtnCancelar->click();
        QVERIFY(!t.a.nf.cdsNotaFiscal.emEdicao());
        QCOMPARE(t.a.nf.cdsNotaFiscal.quantidade(), 0);
        QCOMPARE(t.a.itens.cdsItens_Nota.quantidade(), 0);
        QCOMPARE(t.guardado(sq), (QList<qint64>{0, 0, 0, 0, 0}));
        QVERIFY(t.j->pgc1->isTabVisible(0));
        QVERIFY(!t.j->pgc1->isTabVisible(1));
        // The chosen party is dropped from the shared state too, or the next invoice would begin
        // with this one's sender.
        QVERIFY(!t.estado.ObjRemetente);
    }

    // A whole draft typed through the window, saved, read back through the
    // stores, reopened, changed and saved again.
    void rascunhoPelaJanela()
    {
        AmbienteJanela t;
        t.emitentePronto();
        const QString ana = t.a.d->parte({.codEmitente = t.a.emi, .nome = u"ANA D'ÁVILA"_s, .municipio = 774});
        const QString bia = t.a.d->parte({.codEmitente = t.a.emi, .cpfCnpj = u"52998224725"_s, .nome = u"BIA"_s});
        const QString carla = t.a.d->parte({.codEmitente = t.a.emi, .tipoCadastrado = 2,
                                            .inscEstadual = u"987654321"_s, .nome = u"CARLA TRANSPORTES"_s});
        t.a.d->numeros({.codEmitente = t.a.emi, .primeiro = 1, .ultimo = 10});
        t.mostra();
        t.j->sBtnIncluir->click();
        QVERIFY(t.a.nf.cdsNotaFiscal.emEdicao());
        const QString sq = t.estado.SQNotaAtual;

        // Requester, type and nature are chosen before the CFOP box is entered, since its codes
        // are filtered by them.
        t.escolheTexto(u"dblkcbxTipoRequerente"_s, u"PESSOA JURÍDICA INSCRITA EM VELMORA"_s);
        t.escolheTexto(u"dblkcbxTipoNotaFiscal"_s, u"SAÍDA"_s);
        t.escolheTexto(u"dblkcbxNaturezaOperacao"_s, u"VENDA"_s);
        QCOMPARE(t.w<QLineEdit>(u"edtTipoRequerente"_s)->text(), u"PESSOA JURÍDICA INSCRITA EM VELMORA"_s);
        auto *cfop = t.w<QComboBox>(u"dblkcbbDESC_CFOP"_s);
        t.mostraAba(cfop);
        cfop->setFocus(); // entering filters the codes for the choices
        QVERIFY(cfop->findText(u"5101"_s, Qt::MatchStartsWith) >= 0);
        QVERIFY(cfop->findText(u"5151"_s, Qt::MatchStartsWith) < 0); // a transfer code
        const int i5101 = cfop->findText(u"5101"_s, Qt::MatchStartsWith);
        cfop->setCurrentIndex(i5101);
        // Sent by hand for the window to take over the code. The field gets the number alone and
        // the description goes to a field of its own.
        emit cfop->activated(i5101);
        QCOMPARE(t.nota(u"COD_CFOP"_s), u"5101"_s);
        QCOMPARE(t.nota(u"DESC_CFOP"_s), u"VENDA DE PRODUÇÃO DO ESTABELECIMENTO"_s);
        t.digita(u"jvtmdtHoraSaida"_s, u"08:15"_s);
        t.sai();

        t.buscaEscolhe(u"btnPesquisaRemetente"_s, ana);
        t.buscaEscolhe(u"btnPesquisaDestinatario"_s, bia);
        t.escolhe(u"dbrgrpTRANSP_TIPO"_s, 2);
        // The order matters: the third-party choice locks the plate and the carrier search, and
        // "hired" opens them. The plate and freight below are typed after that.
        t.escolhe(u"dbrgrpTRANSP_JA_CONTRATADO"_s, 0);
        t.buscaEscolhe(u"btnPesquisaTransportador"_s, carla);
        t.digita(u"dbedtTRANSP_PLACA"_s, u"BRA2E19"_s);
        t.sai();
        t.digita(u"dbedtVLR_FRETE"_s, u"1000"_s);
        t.sai();
        // The three items come to 3,00 + 100,00 + 6,00 = 109,00, the product total checked after
        // the save.
        t.item(u"MILHO"_s, u"20000"_s, u"15000"_s);   // 2 x 1,50
        t.item(u"SOJA"_s, u"10000"_s, u"1000000"_s);  // 1 x 100,00
        t.item(u"FEIJÃO"_s, u"30000"_s, u"20000"_s);  // 3 x 2,00
        // The messages shown so far are gathered for the failure text, so that an item refused in
        // the middle of this long entry can be told from the output.
        QStringList vistas;
        for (const auto &m : t.a.roteiro.mostradas())
            vistas << m.texto;
        QVERIFY2(t.estado.ItensConfirmados, qPrintable(vistas.join(u" | "_s)));
        t.a.roteiro.limpa();
        t.clica(u"sBtnGravar"_s);
        QVERIFY2(t.a.mostrou(u"INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"_s),
                 qPrintable(t.a.roteiro.mostradas().isEmpty() ? u"nada"_s : t.a.roteiro.mostradas().first().texto));
        QVERIFY(!t.a.nf.cdsNotaFiscal.emEdicao());
        QVERIFY(t.j->pgc1->isTabVisible(0));
        // One header, one of each party and the three items, all under the key taken at the start.
        QCOMPARE(t.guardado(sq), (QList<qint64>{1, 1, 1, 3, 1}));
        // The list, on the saved draft, shows what was stored: its parties too.
        {
            // After the save the list must stand on the draft just stored; the columns below are
            // read from that row.
            const QModelIndex atual = t.j->dbgrdNotasCadastradas->currentIndex();
            QVERIFY(atual.isValid());
            const QAbstractItemModel *lista = t.j->dbgrdNotasCadastradas->model();
            const auto coluna = [&](int c) { return lista->index(atual.row(), c).data().toString().trimmed(); };
            QCOMPARE(coluna(4), u"VENDA"_s);
            QCOMPARE(coluna(5), u"ANA D'ÁVILA"_s);
            // The grid may show the document with punctuation, so the digits alone are compared.
            QCOMPARE(TURXUtils::SomenteNumeros(coluna(6)), u"11444777000161"_s);
            QCOMPARE(coluna(7), u"BIA"_s);
            QCOMPARE(TURXUtils::SomenteNumeros(coluna(8)), u"52998224725"_s);
            fotografa(*t.j, *t.j->pgc1, u"lista-gravada"_s);
        }

        // Read back through the stores.
        QVERIFY(t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, sq));
        QCOMPARE(t.nota(u"COD_STATUS"_s), u"4"_s);
        QCOMPARE(t.nota(u"NUMERO_NOTA"_s), QString());
        QCOMPARE(t.nota(u"HORA"_s), u"08:15"_s);
        QCOMPARE(t.nota(u"COD_CFOP"_s), u"5101"_s);
        QCOMPARE(t.nota(u"NATUREZA_OPER"_s), u"VENDA"_s);
        QCOMPARE(t.nota(u"TRANSP_TIPO"_s), u"DE TERCEIROS"_s);
        QCOMPARE(t.nota(u"TRANSP_PLACA"_s), u"BRA2E19"_s);
        QCOMPARE(t.dinheiro(u"VLR_FRETE"_s), u"10,00"_s);
        // The product total leaves out the 10,00 of freight, which is kept in its own field.
        QCOMPARE(t.dinheiro(u"VLR_TOTAL_PROD_PREST"_s), u"109,00"_s);
        t.a.rem.AbreCopias(sq, 1);
        QCOMPARE(t.a.rem.cdsRemetenteNF.valor(u"DESC_REMETENTE"_s).texto().trimmed(), u"ANA D'ÁVILA"_s);
        t.a.dest.AbreCopias(sq, 1);
        QCOMPARE(t.a.dest.cdsDestinatarioNF.valor(u"DESC_DESTINATARIO"_s).texto().trimmed(), u"BIA"_s);
        t.a.itens.FiltraItensNota({}, {}, sq, 2);
        // Read in the order of the rows, to show that the items come back in the order in which
        // they were typed.
        QStringList descricoes;
        for (int p = 0; p < t.a.itens.cdsItens_Nota.quantidade(); ++p)
            descricoes << t.a.itens.cdsItens_Nota.textoEm(p, t.a.itens.cdsItens_Nota.campo(u"DESC_ITEM"_s));
        QCOMPARE(descricoes, (QStringList{u"MILHO"_s, u"SOJA"_s, u"FEIJÃO"_s}));
        t.a.transp.AbreCopias(sq, 1);
        QCOMPARE(t.a.transp.cdsTransportadorNF.valor(u"DESC_TRANSPORTADOR"_s).texto().trimmed(), u"CARLA TRANSPORTES"_s);

        // Reopened for editing: what was stored is shown; one item changed
        // away, one added; saved again as the same draft.
        QVERIFY(t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, sq));
        t.j->sBtnEditar->click();
        QVERIFY(t.a.nf.cdsNotaFiscal.emEdicao());
        QCOMPARE(t.estado.SQNotaAtual, sq);
        QCOMPARE(t.w<QLineEdit>(u"edtRemDescricao"_s)->text(), u"ANA D'ÁVILA"_s);
        QCOMPARE(t.w<QLineEdit>(u"edtDestDescricao"_s)->text(), u"BIA"_s);
        QCOMPARE(t.w<QLineEdit>(u"edtTRANSP_DESCRICAO"_s)->text(), u"CARLA TRANSPORTES"_s);
        QCOMPARE(t.w<QLineEdit>(u"jvtmdtHoraSaida"_s)->text(), u"08:15"_s);
        QCOMPARE(t.w<QLineEdit>(u"edtNaturezaOperacao"_s)->text(), u"VENDA"_s);
        QCOMPARE(t.a.itens.cdsItens_Nota.quantidade(), 3);
        // Deletes the first item, MILHO with 3,00. With ARROZ at 5,00 added, the total goes from
        // 109,00 to 111,00.
        t.a.itens.cdsItens_Nota.primeiro();
        t.a.roteiro.responde(vek::dialogs::Sim);
        t.clica(u"sBtnDeletaItensNota"_s);
        t.item(u"ARROZ"_s, u"10000"_s, u"50000"_s);    // 1 x 5,00
        t.digita(u"jvtmdtHoraSaida"_s, u"09:30"_s);
        t.sai();
        // Clears the first save's message, which would otherwise satisfy the check below.
        t.a.roteiro.limpa();
        t.clica(u"sBtnGravar"_s);
        QVERIFY(t.a.mostrou(u"INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"_s));
        QCOMPARE(t.guardado(sq), (QList<qint64>{1, 1, 1, 3, 1}));
        // Saving again updates the same draft: still one header in the whole table, not a second
        // one beside it.
        QCOMPARE(t.a.conta(u"NOTA_FISCAL"_s), 1);
        QCOMPARE(t.a.valor(u"SELECT HORA FROM NOTA_FISCAL"_s).texto().trimmed(), u"09:30"_s);
        QCOMPARE(t.a.valor(u"SELECT COD_STATUS FROM NOTA_FISCAL"_s).inteiro(), 4);
        // Ordered by item number, this shows the renumbering in the stored rows: SOJA and FEIJÃO
        // moved up and ARROZ came last.
        QCOMPARE(t.a.d->coluna(u"SELECT DESC_ITEM FROM NF_ITENS_NOTA ORDER BY ITEM_NOTA"_s),
                 (QStringList{u"SOJA"_s, u"FEIJÃO"_s, u"ARROZ"_s}));
        QCOMPARE(Money::deValor(t.a.valor(u"SELECT VLR_TOTAL_PROD_PREST FROM NOTA_FISCAL"_s)).formata(u"0.00"), u"111,00"_s);
    }

    // "Gravar" with no confirmed item refuses; a store that fails keeps the
    // draft on screen as typed and leaves nothing in the base.
    void gravacaoRecusada()
    {
        AmbienteJanela t;
        const QString ana = t.incluiComPartes();
        const QString sq = t.estado.SQNotaAtual;
        // Everything else is ready at this point, but no item has been added, and that alone stops
        // the save.
        t.clica(u"sBtnGravar"_s);
        QVERIFY(t.a.mostrou(u"Existem pendências com a inclusão dos Produtos/Serviços. Gentileza verificar antes de "
                            u"concluir com a emissão da nota."_s));
        QVERIFY(t.a.nf.cdsNotaFiscal.emEdicao());

        t.buscaEscolhe(u"btnPesquisaRemetente"_s, ana);
        t.item(u"MILHO"_s, u"10000"_s, u"1000"_s);
        t.item(u"SOJA"_s, u"10000"_s, u"2000"_s);
        // Makes the database refuse an insert into the items table; the condition 1 = 1 holds for
        // any row. The failure thus comes in the middle of the save and not at its first
        // statement.
        t.a.falhaQuando(u"NF_ITENS_NOTA"_s, u"BEFORE INSERT"_s, u"1 = 1"_s);
        t.a.roteiro.limpa();
        t.clica(u"sBtnGravar"_s);
        QVERIFY(t.a.mostrou(u"ERRO AO INSERIR DADOS."_s));
        QVERIFY(!t.a.mostrou(u"INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"_s));
        // The header and the parties are missing as well as the items: the save is one unit, and a
        // failure in one table takes back what the others had received.
        QCOMPARE(t.guardado(sq), (QList<qint64>{0, 0, 0, 0, 0}));
        // The window is still writing, with both items and the sender in place, so the user can
        // try again without typing anything anew.
        QVERIFY(t.a.nf.cdsNotaFiscal.emEdicao());
        QCOMPARE(t.a.itens.cdsItens_Nota.quantidade(), 2);
        QCOMPARE(t.w<QLineEdit>(u"edtRemDescricao"_s)->text(), u"ANA"_s);
        QVERIFY(!t.j->pgc1->isTabVisible(0));
    }

    // Editing of a saved draft abandoned: it keeps what it had when stored.
    void desfazEdicaoRascunhoGravado()
    {
        AmbienteJanela t;
        t.emitentePronto();
        const QString sq = t.a.d->nota({.codEmitente = t.a.emi, .status = 4, .itens = 2});
        t.mostra();
        QVERIFY(t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, sq));
        t.j->sBtnEditar->click();
        QVERIFY(t.a.nf.cdsNotaFiscal.emEdicao());
        // The header and the items are both changed, as they are stored in different tables and
        // have to be undone together.
        t.a.nf.cdsNotaFiscal.defineValor(u"NATUREZA_OPER"_s, u"REMESSA"_s);
        t.a.itens.cdsItens_Nota.primeiro();
        t.a.roteiro.responde(vek::dialogs::Sim);
        t.clica(u"sBtnDeletaItensNota"_s);
        t.item(u"ARROZ"_s, u"10000"_s, u"50000"_s);
        // The question about cancelling gets its own answer, queued after the one for the deleted
        // item has been used up.
        t.a.roteiro.responde(vek::dialogs::Sim);
        t.j->sBtnCancelar->click();
        QVERIFY(!t.a.nf.cdsNotaFiscal.emEdicao());
        // Two items again, and the query below shows that they are the original ones, not the
        // remaining one with ARROZ.
        QCOMPARE(t.guardado(sq), (QList<qint64>{1, 1, 1, 2, 1}));
        QCOMPARE(t.a.d->coluna(u"SELECT DESC_ITEM FROM NF_ITENS_NOTA ORDER BY ITEM_NOTA"_s),
                 (QStringList{u"PRODUTO 1 DE TESTE"_s, u"PRODUTO 2 DE TESTE"_s}));
        QVERIFY(t.a.valor(u"SELECT NATUREZA_OPER FROM NOTA_FISCAL"_s).texto().trimmed() != u"REMESSA"_s);
    }

    // Only a draft may be edited or deleted; deleting it takes its items and
    // party copies; the last one gone leaves the reprint buttons disabled.
    void edicaoExclusao()
    {
        AmbienteJanela t;
        t.emitentePronto();
        const QString emitida = t.a.d->nota({.codEmitente = t.a.emi, .numero = DadosTeste::numero9(5), .status = 2});
        const QString rascunho = t.a.d->nota({.codEmitente = t.a.emi, .status = 4, .itens = 2});
        t.mostra();
        QVERIFY(t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, emitida));
        // The action is called directly, so the refusal is tested in the action itself and does
        // not rest on a button being disabled.
        t.j->actdbAncestralEditarExecute();
        QVERIFY(t.a.mostrou(u"NÃO É PERMITIDO a edição desta nota."_s));
        QVERIFY(!t.a.nf.cdsNotaFiscal.emEdicao());
        t.j->actdbAncestralExcluirComMensagemExecute();
        QVERIFY(t.a.mostrou(u"NÃO É PERMITIDO a exclusão desta nota."_s));
        QCOMPARE(t.guardado(emitida), (QList<qint64>{1, 1, 1, 1, 1}));

        QVERIFY(t.a.nf.cdsNotaFiscal.localiza(u"SQ_NOTA_FISCAL"_s, rascunho));
        t.a.roteiro.limpa();
        // One "Sim" for the one question. The two refusals above asked nothing, so they used no
        // answer.
        t.a.roteiro.responde(vek::dialogs::Sim);
        t.j->actdbAncestralExcluirComMensagemExecute();
        QVERIFY(t.a.mostrou(u"Deseja EXCLUIR este registro?"_s));
        QCOMPARE(t.guardado(rascunho), (QList<qint64>{0, 0, 0, 0, 0}));
        // The issued invoice keeps all its rows: the delete is limited to the draft's key.
        QCOMPARE(t.guardado(emitida), (QList<qint64>{1, 1, 1, 1, 1}));
        QCOMPARE(t.a.nf.cdsNotaFiscal.quantidade(), 1);
        // The row left in the list is an issued invoice, so reprinting is offered again.
        QVERIFY(t.j->sBtnReimprimirNF->isEnabled());
    }

    // Closing while writing asks; "Não" keeps the window and the draft.
    void fechamento()
    {
        AmbienteJanela t;
        t.emitentePronto();
        t.a.d->parte({.codEmitente = t.a.emi, .nome = u"ANA"_s});
        t.a.d->parte({.codEmitente = t.a.emi, .tipoCadastrado = 2, .nome = u"CARLA"_s});
        t.mostra();
        // No numbers are registered here. That brings a warning and nothing more, so the window
        // still enters writing; the script is cleared below because of that message.
        t.j->sBtnIncluir->click();
        t.a.nf.cdsNotaFiscal.defineValor(u"NATUREZA_OPER"_s, u"VENDA"_s);
        t.a.roteiro.limpa();
        t.a.roteiro.responde(vek::dialogs::Nao);
        t.j->close();
        QVERIFY(t.a.mostrou(u"Deseja CANCELAR a INCLUSÃO/EDIÇÃO da nota fiscal?"_s));
        // The close itself was refused: the window is still visible and the typed nature is still
        // in the row.
        QVERIFY(t.j->isVisible());
        QCOMPARE(t.nota(u"NATUREZA_OPER"_s), u"VENDA"_s);
        t.a.roteiro.responde(vek::dialogs::Sim);
        t.j->close();
        QVERIFY(!t.j->isVisible());
        // Nothing of the abandoned draft reached the table.
        QCOMPARE(t.a.conta(u"NOTA_FISCAL"_s), 0);
        // Nothing is read again for a window that goes: the modules let go
        // of the lists it had them hold.
        for (const auto *c : {&t.a.nf.cdsNotaFiscal, &t.a.itens.cdsItens_Nota, &t.a.rem.cdsRemetente,
                              &t.a.rem.cdsRemetenteNF, &t.a.dest.cdsDestinatario, &t.a.dest.cdsDestinatarioNF,
                              &t.a.transp.cdsTransportador, &t.a.transp.cdsTransportadorNF})
            QVERIFY2(!c->ativo(), qPrintable(c->nome()));
    }

    // Enter on the close and cancel questions keeps the window and what is
    // typed, whether the window was closed from its title bar or with Esc.
    void fechamentoEnterMantem_data()
    {
        // The question depends on the state and not on the gesture: while writing it is about
        // cancelling the invoice, on the list about leaving. "Cancelar" has no row for the list,
        // as there is nothing to cancel there.
        QTest::addColumn<QString>("como");
        QTest::addColumn<bool>("escrevendo");
        QTest::addColumn<QString>("pergunta");
        const QString cancelar = u"Deseja CANCELAR a INCLUSÃO/EDIÇÃO da nota fiscal?"_s;
        QTest::newRow("X ao escrever") << u"x"_s << true << cancelar;
        QTest::newRow("Esc ao escrever") << u"esc"_s << true << cancelar;
        QTest::newRow("Cancelar ao escrever") << u"cancelar"_s << true << cancelar;
        QTest::newRow("X na lista") << u"x"_s << false << u"DESEJA SAIR?"_s;
        QTest::newRow("Esc na lista") << u"esc"_s << false << u"DESEJA SAIR?"_s;
    }
    void fechamentoEnterMantem()
    {
        QFETCH(QString, como);
        QFETCH(bool, escrevendo);
        QFETCH(QString, pergunta);
        AmbienteJanela t;
        t.emitentePronto();
        t.a.d->parte({.codEmitente = t.a.emi, .nome = u"ANA"_s});
        t.a.d->parte({.codEmitente = t.a.emi, .tipoCadastrado = 2, .nome = u"CARLA"_s});
        t.mostra();
        // The nature is chosen only in the writing rows, to have a typed value whose survival can
        // be checked at the end.
        if (escrevendo) {
            t.j->sBtnIncluir->click();
            t.escolheTexto(u"dblkcbxNaturezaOperacao"_s, u"VENDA"_s);
        }
        {
            // Kept in its own block so that the scripted dialogs are back before the fixture
            // closes the window. Each of the three gestures below returns only once the box has
            // been answered.
            EnterNaCaixa enter(t.a.roteiro);
            if (como == u"x")
                t.j->close(); // what the title bar's X sends
            else if (como == u"esc")
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : t.j.get(), Qt::Key_Escape);
            else
                QTest::mouseClick(t.j->sBtnCancelar, Qt::LeftButton);
            // An empty text here would mean that no question was asked at all.
            QCOMPARE(enter.texto, pergunta);
            // The ampersand marks the button's shortcut letter and is part of its text. The
            // default must be the answer that loses nothing.
            QCOMPARE(enter.padrao, u"&Não"_s);
        }
        QVERIFY(t.j->isVisible());
        // The state is the one from before the question: still writing in the first three rows,
        // still on the list in the last two.
        QCOMPARE(t.a.nf.cdsNotaFiscal.emEdicao(), escrevendo);
        if (escrevendo)
            QCOMPARE(t.nota(u"NATUREZA_OPER"_s), u"VENDA"_s);
    }

    // The number filter discards the separator with its message; another
    // filter field empties the box.
    void filtroNumero()
    {
        AmbienteJanela t;
        t.a.d->nota({.codEmitente = t.a.emi, .numero = DadosTeste::numero9(7), .status = 2});
        t.mostra();
        // The number is the field offered first, so its typing rule applies without anything being
        // chosen.
        QCOMPARE(t.j->cbbCampoPesquisa->currentData().toString(), u"NUMERO_NOTA"_s);
        t.j->edtValorPesquisar->setFocus();
        QTest::keyClicks(t.j->edtValorPesquisar, u"12.3"_s);
        // Only the point is dropped; the digits before and after it stay together as 123.
        QCOMPARE(t.j->edtValorPesquisar->text(), u"123"_s);
        QVERIFY(t.a.mostrou(TfrmEmissaoNota::kMensagemPontoNumero));
        t.j->cbbCampoPesquisa->setCurrentIndex(1);
        // The new field empties the box, since the text was typed for another kind of value. Here
        // the point is allowed, as "A.B" shows.
        emit t.j->cbbCampoPesquisa->activated(1);
        QCOMPARE(t.j->edtValorPesquisar->text(), QString());
        QTest::keyClicks(t.j->edtValorPesquisar, u"A.B"_s);
        QCOMPARE(t.j->edtValorPesquisar->text(), u"A.B"_s);
    }

    // A sender's name typed key by key into the filter finds the first
    // invoice it starts, also one past the page the list read at its open;
    // a name no invoice has leaves the row and paints the box red.
    void pesquisaPorNomeEmListaLonga()
    {
        AmbienteJanela t;
        // Numbers 1 to 129 get CLIENTE and 130 to 150 FORNECEDOR, so the first match for "forn" is
        // well down the list. Items are left out because the search looks at the header alone.
        for (int n = 1; n <= 150; ++n)
            t.a.d->nota({.codEmitente = t.a.emi, .numero = DadosTeste::numero9(n), .itens = 0,
                         .remetente = (n < 130 ? u"CLIENTE %1"_s : u"FORNECEDOR %1"_s).arg(n)});
        t.mostra();
        t.escolheNaLista(u"cbbCampoPesquisa"_s, u"REMETENTE"_s);
        QCOMPARE(t.j->cbbCampoPesquisa->currentData().toString(), u"DESC_REMETENTE"_s);
        QTest::mouseClick(t.j->edtValorPesquisar, Qt::LeftButton);
        QVERIFY(t.j->edtValorPesquisar->hasFocus());
        QTest::keyClicks(t.j->edtValorPesquisar, u"forn"_s);
        // Typed in small letters and shown in capitals, which is also how the names are stored.
        QCOMPARE(t.j->edtValorPesquisar->text(), u"FORN"_s);
        QCOMPARE(t.nota(u"NUMERO_NOTA"_s), DadosTeste::numero9(130));
        // Row 129 counted from 0 is the 130th, the first FORNECEDOR. Both the data and the grid's
        // own cursor must have got there.
        QCOMPARE(t.j->dbgrdNotasCadastradas->currentIndex().row(), 129);
        QCOMPARE(t.j->edtValorPesquisar->palette().color(QPalette::Text), QColor(Qt::blue));
        // The text is now "FORNECEDOR 14", which the sender of 140 is the first to start with; the
        // cursor moves on from 130.
        QTest::keyClicks(t.j->edtValorPesquisar, u"ECEDOR 14"_s);
        QCOMPARE(t.nota(u"NUMERO_NOTA"_s), DadosTeste::numero9(140));
        // "FORNECEDOR 14Z" starts no sender's name. The row found before stays current, so the
        // user can take the last letter back and go on.
        QTest::keyClick(t.j->edtValorPesquisar, Qt::Key_Z);
        QCOMPARE(t.nota(u"NUMERO_NOTA"_s), DadosTeste::numero9(140));
        QCOMPARE(t.j->edtValorPesquisar->palette().color(QPalette::Base), QColor(Qt::red));
    }

    // No code fits the choices: the warning names them, unset ones empty;
    // a new choice empties a code it no longer allows.
    void cfopSemCodigo()
    {
        AmbienteJanela t;
        t.rascunho();
        t.a.nf.cdsNotaFiscal.defineValor(u"COD_CFOP"_s, 5101);
        t.a.nf.cdsNotaFiscal.defineValor(u"DESC_CFOP"_s, u"VENDA DE PRODUÇÃO DO ESTABELECIMENTO"_s);
        // An unset type is the condition that no code can meet. The code and description were
        // filled just before, to see that they are taken away.
        t.a.nf.cdsNotaFiscal.defineValor(u"TIPO_NOTA"_s, vek::db::Valor());
        t.a.roteiro.limpa();
        // Calls what the box does on being entered, without needing the focus to move there.
        t.j->dblkcbbDESC_CFOPEnter();
        QCOMPARE(t.a.roteiro.mostradas().size(), 1);
        // The unset type leaves its label with nothing after it, while the other three conditions
        // are named in full.
        QCOMPARE(t.a.roteiro.mostradas().first().texto,
                 u"Não existe nenhum CFOP que atenda as seguintes condições: \n\rTipo Requerente:    PESSOA JURÍDICA "
                 u"INSCRITA EM VELMORA\n\rTipo Nota Fiscal:   \n\rNatureza Operação:  VENDA\n\rTipo de Circulação: "
                 u"INTERNA\n\r"_s);
        // Code and description are emptied together; one without the other would describe a code
        // that the invoice does not have.
        QCOMPARE(t.nota(u"COD_CFOP"_s), QString());
        QCOMPARE(t.nota(u"DESC_CFOP"_s), QString());
    }

    // A code picked from the open list, with the mouse or with Enter, stays
    // chosen. Entering the box filters the codes for the choices made: after
    // the nature and then the type changed, only the new type's codes.
    void cfopPelaLista()
    {
        AmbienteJanela t;
        t.emitentePronto();
        t.a.d->parte({.codEmitente = t.a.emi, .nome = u"ANA"_s});
        t.a.d->parte({.codEmitente = t.a.emi, .tipoCadastrado = 2, .nome = u"CARLA TRANSPORTES"_s});
        t.a.d->numeros({.codEmitente = t.a.emi, .primeiro = 1, .ultimo = 10});
        t.mostra();
        t.j->sBtnIncluir->click();
        t.escolheTexto(u"dblkcbxTipoRequerente"_s, u"PESSOA JURÍDICA INSCRITA EM VELMORA"_s);
        t.escolheTexto(u"dblkcbxTipoNotaFiscal"_s, u"SAÍDA"_s);
        t.escolheTexto(u"dblkcbxNaturezaOperacao"_s, u"VENDA"_s);
        auto *cfop = t.w<QComboBox>(u"dblkcbbDESC_CFOP"_s);
        // The first four characters of each entry, which is enough to compare the filtered list
        // with the codes expected.
        const auto codigos = [cfop] {
            QStringList r;
            for (int i = 0; i < cfop->count(); ++i)
                r << cfop->itemText(i).left(4);
            return r;
        };
        t.a.roteiro.limpa();
        t.escolheNaLista(u"dblkcbbDESC_CFOP"_s, u"5102"_s); // the mouse
        QCOMPARE(t.nota(u"COD_CFOP"_s), u"5102"_s);
        QCOMPARE(t.nota(u"DESC_CFOP"_s), u"VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE TERCEIROS"_s);
        QVERIFY(cfop->currentText().startsWith(u"5102"_s));
        // Leaving the box after the choice must not filter again in a way that loses the code.
        t.clicaEm(u"jvtmdtHoraSaida"_s);
        QCOMPARE(t.nota(u"COD_CFOP"_s), u"5102"_s);
        t.escolheNaLista(u"dblkcbbDESC_CFOP"_s, u"5101"_s, true); // F4, arrows, Enter
        QCOMPARE(t.nota(u"COD_CFOP"_s), u"5101"_s);
        QCOMPARE(t.nota(u"DESC_CFOP"_s), u"VENDA DE PRODUÇÃO DO ESTABELECIMENTO"_s);
        QVERIFY(cfop->currentText().startsWith(u"5101"_s));
        // With these choices exactly two codes fit, and they remain listed after one of them has
        // been chosen.
        QCOMPARE(codigos(), (QStringList{u"5101"_s, u"5102"_s}));
        QVERIFY(t.a.roteiro.mostradas().isEmpty());

        // The nature first (the codes of an outgoing transfer), then the
        // type: only entering the box tells the list of the new type.
        t.escolheTexto(u"dblkcbxNaturezaOperacao"_s, u"TRANSFERÊNCIA"_s);
        t.escolheTexto(u"dblkcbxTipoNotaFiscal"_s, u"ENTRADA"_s);
        // Opening the list enters the box, and that is when the codes are filtered by the new
        // type. The incoming transfer code would not be found otherwise.
        t.escolheNaLista(u"dblkcbbDESC_CFOP"_s, u"1151"_s);
        QCOMPARE(codigos(), QStringList{u"1151"_s});
        QCOMPARE(t.nota(u"COD_CFOP"_s), u"1151"_s);
        QVERIFY(t.a.roteiro.mostradas().isEmpty());
    }

    // A micro-entrepreneur providing transport issues only outgoing notes;
    // another nature lists both types again.
    void tiposNotaMEI()
    {
        AmbienteJanela t;
        t.rascunho();
        t.escolheTexto(u"dblkcbxTipoRequerente"_s, u"MICROEMPREENDEDOR INDIVIDUAL (MEI)"_s);
        auto *tipos = t.w<QComboBox>(u"dblkcbxTipoNotaFiscal"_s);
        // The requester alone does not limit the types; it takes the transport nature as well,
        // chosen on the next line.
        QCOMPARE(tipos->count(), 2);
        t.escolheTexto(u"dblkcbxNaturezaOperacao"_s, u"PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"_s);
        QCOMPARE(tipos->count(), 1);
        QCOMPARE(tipos->itemText(0), u"SAÍDA"_s);
        // The same nature puts the transport type on its first option, own transport.
        QCOMPARE(t.w<TGrupoOpcoes>(u"dbrgrpTRANSP_TIPO"_s)->ItemIndex(), 0);
        t.escolheTexto(u"dblkcbxNaturezaOperacao"_s, u"VENDA"_s);
        QCOMPARE(tipos->count(), 2);
    }

    // An item of a group that needs an animal transit document opens the
    // GTA box and makes it required at issue; without one it is closed.
    void campoGTA()
    {
        AmbienteJanela t;
        t.rascunho();
        t.clica(u"sBtnAdicionaItensNota"_s);
        auto &c = t.a.itens.cdsItens_Nota;
        // Group 89 is the group in this test that asks for the document. The remaining fields are
        // valid choices, so that the item can be confirmed.
        c.defineValor(u"COD_GRUPO"_s, 89);
        c.defineValor(u"DESC_ITEM"_s, u"BOVINOS"_s);
        c.defineValor(u"COD_ORIGEM"_s, 0);
        c.defineValor(u"SIGLA_UND"_s, u"UN"_s);
        c.defineValor(u"COD_CST"_s, 0);
        c.defineValor(u"COD_ALIQ_ICMS_ITEM"_s, 2);
        c.defineValor(u"COD_BS_CALC_REDUZ_ITEM"_s, 53);
        c.defineValor(u"COD_CRED_PRESUMIDO_ITEM"_s, 54);
        t.digita(u"dbedtQuantidade"_s, u"10000"_s);
        t.digita(u"dbedtValor_Unitario"_s, u"10000"_s);
        t.sai();
        t.clica(u"sBtnConfirmaItensNota"_s);
        QVERIFY(t.w(u"dbedtDADOS_ADIC_GTA"_s)->isEnabled());
        // Tag 2 is the mark for "required at issue", the one the freight carries in transporte().
        // A draft may still be saved without it.
        QCOMPARE(t.a.nf.cdsNotaFiscal.campo(u"DADOS_ADIC_GTA"_s).tag, 2);
        t.digita(u"dbedtDADOS_ADIC_GTA"_s, u"GTA123"_s);
        t.sai();
        t.a.roteiro.responde(vek::dialogs::Sim);
        // The only item that asked for the document goes. The box closes, the mark returns to 0
        // and the typed text is emptied, so no document number stays behind for goods no longer on
        // the invoice.
        t.clica(u"sBtnDeletaItensNota"_s);
        QVERIFY(!t.w(u"dbedtDADOS_ADIC_GTA"_s)->isEnabled());
        QCOMPARE(t.a.nf.cdsNotaFiscal.campo(u"DADOS_ADIC_GTA"_s).tag, 0);
        QCOMPARE(t.nota(u"DADOS_ADIC_GTA"_s), QString());
    }

    // The window as created fits a 1366x768 screen with its title bar (40
    // pixels allowed for it) and keeps its size and its item buttons' places
    // while used: every tab shown, the "em andamento" label shown and
    // hidden, items added. With VEK_FOTOS, every tab at the client areas of
    // 1366x768 and 1280x720 screens.
    void cabeNaTela()
    {
        AmbienteJanela t;
        constexpr int kBarraTitulo = 40;
        // With 40 pixels taken for the title bar, the window may be at most 1366 x 728.
        const auto cabe = [&](const QSize &s) { return s.width() <= 1366 && s.height() + kBarraTitulo <= 768; };
        t.rascunho();
        QCoreApplication::processEvents();
        const QSize tamanho = t.j->size();
        QVERIFY2(cabe(tamanho), qPrintable(u"%1x%2"_s.arg(tamanho.width()).arg(tamanho.height())));
        // The layout's own minimum must fit too, because Qt would not let the window be made
        // smaller than that.
        QVERIFY(cabe(t.j->minimumSizeHint()));
        // The smaller screen leaves 1280 x 680, and the size on opening already fits it.
        QVERIFY(tamanho.width() <= 1280 && tamanho.height() <= 720 - kBarraTitulo);

        // Compares with the size on opening after pending layout work has run. The step's name is
        // printed on failure; a failing check leaves only this lambda, so later steps still run.
        const auto mesmoTamanho = [&](const char *passo) {
            QCoreApplication::processEvents();
            QVERIFY2(t.j->size() == tamanho, qPrintable(u"%1: %2x%3"_s.arg(QLatin1String(passo))
                                                             .arg(t.j->width()).arg(t.j->height())));
        };
        // Starts at 1 because the list tab is hidden while writing.
        for (int i = 1; i < t.j->pgc1->count(); ++i) {
            t.j->pgc1->setCurrentIndex(i);
            mesmoTamanho("aba");
        }
        auto *adicionar = t.w(u"sBtnAdicionaItensNota"_s);
        auto *rotulo = t.w(u"lblInclusaoEdicaoEmAndamento"_s);
        t.mostraAba(adicionar);
        QCoreApplication::processEvents();
        // Both places are taken while the label is hidden. They are compared again with it shown
        // and once more after items were added, so a label that pushed the buttons down would be
        // seen.
        const QRect botao = adicionar->geometry();
        const QRect grade = t.j->dbgrdProdutos->geometry();
        t.clica(u"sBtnAdicionaItensNota"_s);
        QVERIFY(rotulo->isVisible());
        mesmoTamanho("rótulo");
        QCOMPARE(adicionar->geometry(), botao);
        QCOMPARE(t.j->dbgrdProdutos->geometry(), grade);
        // The label's text whole on its line(s).
        QVERIFY(rotulo->height() >= rotulo->heightForWidth(rotulo->width()));
        // The item begun to show the label is dropped again, so the two items below start from a
        // clean editor.
        t.a.roteiro.responde(vek::dialogs::Sim);
        t.clica(u"sBtnCancelarItens"_s);
        t.item(u"MILHO EM GRÃOS"_s, u"25000"_s, u"123456"_s);
        t.item(u"SOJA"_s, u"10000"_s, u"1000000"_s);
        mesmoTamanho("itens");
        QCOMPARE(adicionar->geometry(), botao);
        QCOMPARE(t.j->dbgrdProdutos->geometry(), grade);

        if (!qEnvironmentVariableIsEmpty("VEK_FOTOS")) {
            t.clica(u"sBtnAdicionaItensNota"_s); // the label shown
            for (const QSize &tela : {QSize(1366, 768), QSize(1280, 720)}) {
                t.j->resize(tela.width(), tela.height() - kBarraTitulo);
                fotografa(*t.j, *t.j->pgc1, u"tela%1x%2"_s.arg(tela.width()).arg(tela.height()));
            }
            // Back to the size on opening, so that the last set of pictures shows the window as a
            // user first gets it.
            t.j->resize(tamanho);
            fotografa(*t.j, *t.j->pgc1, u"propria"_s);
        }
    }

    // Every tab of a filled draft (pictures only with VEK_FOTOS).
    void fotografias()
    {
        AmbienteJanela t;
        t.a.d->parte({.codEmitente = t.a.emi, .nome = u"ANA D'ÁVILA"_s, .municipio = 774});
        const QString carla = t.a.d->parte({.codEmitente = t.a.emi, .tipoCadastrado = 2,
                                            .inscEstadual = u"987654321"_s, .nome = u"CARLA TRANSPORTES"_s});
        t.a.d->nota({.codEmitente = t.a.emi, .numero = DadosTeste::numero9(12), .status = 2});
        t.emitentePronto();
        t.a.d->numeros({.codEmitente = t.a.emi, .primeiro = 1, .ultimo = 10});
        t.mostra();
        // Taken before "Incluir", while the list is the one visible tab; the later call takes the
        // pages of the draft.
        fotografa(*t.j, *t.j->pgc1, u"lista"_s);
        t.j->sBtnIncluir->click();
        QVERIFY(t.a.nf.cdsNotaFiscal.emEdicao());
        t.escolheTexto(u"dblkcbxTipoRequerente"_s, u"PESSOA JURÍDICA INSCRITA EM VELMORA"_s);
        t.escolheTexto(u"dblkcbxTipoNotaFiscal"_s, u"SAÍDA"_s);
        t.escolheTexto(u"dblkcbxNaturezaOperacao"_s, u"VENDA"_s);
        auto *cfop = t.w<QComboBox>(u"dblkcbbDESC_CFOP"_s);
        t.mostraAba(cfop);
        cfop->setFocus();
        const int i5101 = cfop->findText(u"5101"_s, Qt::MatchStartsWith);
        cfop->setCurrentIndex(i5101);
        emit cfop->activated(i5101);
        t.digita(u"jvtmdtHoraSaida"_s, u"08:15"_s);
        t.sai();
        // Accepts the row on which the search opens, if there is one, instead of looking for a
        // given party.
        t.j->ExecutaBusca = [&](TfrmBuscaRemetenteDestinatario &busca) {
            busca.show();
            return !busca.ConjuntoBuscado()->vazio();
        };
        t.clica(u"btnPesquisaRemetente"_s);
        // The search was shown as a window of its own and may have taken the activation. The main
        // window gets it back, since the typing below relies on its focus.
        QApplication::setActiveWindow(t.j.get());
        t.buscaEscolhe(u"btnPesquisaDestinatario"_s,
                       t.a.d->parte({.codEmitente = t.a.emi, .cpfCnpj = u"52998224725"_s, .nome = u"BIA"_s}));
        t.item(u"MILHO EM GRÃOS"_s, u"25000"_s, u"123456"_s);
        t.item(u"SOJA"_s, u"10000"_s, u"1000000"_s);
        t.escolhe(u"dbrgrpTRANSP_TIPO"_s, 2);
        t.escolhe(u"dbrgrpTRANSP_JA_CONTRATADO"_s, 0);
        t.buscaEscolhe(u"btnPesquisaTransportador"_s, carla);
        t.digita(u"dbedtVLR_FRETE"_s, u"2500"_s);
        t.sai();
        t.digita(u"dbedtTRANSP_PLACA"_s, u"BRA2E19"_s);
        t.sai();
        fotografa(*t.j, *t.j->pgc1, u"rascunho"_s);
        QCOMPARE(t.nota(u"DESC_TRANSPORTADOR"_s), u"CARLA TRANSPORTES"_s);
        // The item grid: every title whole, the description the widest column.
        t.mostraAba(t.j->dbgrdProdutos);
        // The grid has just been brought up, so its column widths are settled only after the
        // pending layout work has run.
        QCoreApplication::processEvents();
        const QHeaderView *h = t.j->dbgrdProdutos->horizontalHeader();
        for (int i = 0; i < h->count(); ++i) {
            // The size hint is the width the title needs. A narrower column would cut it.
            QVERIFY2(h->sectionSize(i) >= h->sectionSizeHint(i), qPrintable(QString::number(i)));
            // Column 1 holds the description and is not compared with itself; it must be strictly
            // wider than each of the others.
            if (i != 1)
                QVERIFY(h->sectionSize(1) > h->sectionSize(i));
        }
        QVERIFY(t.j->isVisible());
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestJanelaEmissao)
#include "test_janela_emissao.moc"
