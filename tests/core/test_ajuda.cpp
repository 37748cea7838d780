/*
 * Checks the context help from end to end: the lookup from a window and control name to a help
 * number, the text stored under that number, and the window that shows it. The lookup tests run on
 * the fixed map alone, while the text and window tests build a program folder with data modules
 * and store their own help rows. Help windows open modally, so a timer started before the opening
 * call reads and closes them from inside their event loop. The registered data modules and the
 * help handler outlive a single test, so both are cleared after use.
 */
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKLibHelp.h"
#include "core/VEKdmSembrio.h"
#include "core/ui/VEKAncestralLocal.h"
#include "core/VEKdmUsuarios.h"
#include "core/ui/VEKAlteraSenha.h"
#include "core/ui/VEKPrincipal.h"
#include "core/ui/VEKUsuarios.h"
#include "core/ui/VEKSembrio.h"
#include "platform/dialogs/Dialogos.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>

using namespace vek;

namespace {

// A program folder with its main data module and the help data module.
struct Ambiente {
    // Members are built in this order and destroyed in reverse. The folder must come before the
    // main data module that works in it, and the main module before the two modules built from it.
    ProgramaTeste programa;
    dialogs::DialogosRoteirizados roteiro;
    TdmPrincipal dm;
    TdmSembrio sembrio{dm};
    TdmUsuarios usuarios{&dm};
    Ambiente()
    {
        // ExibeAjudaCampo takes just two names, so it reaches this fixture's modules through these
        // registrations and not through an argument.
        defineDmPrincipal(&dm);
        defineDmSembrio(&sembrio);
    }
    // The body runs before the members are destroyed, so the global pointers are cleared while
    // both modules still exist. Without this the next test would start with pointers to dead
    // objects.
    ~Ambiente()
    {
        defineDmSembrio(nullptr);
        defineDmPrincipal(nullptr);
    }
    // Stores one help row. ID_SEMBRIO is not given here, so when two rows share a number their
    // order of insertion decides which comes first. The values are bound as parameters, so quotes
    // or angle brackets in a text need no escaping.
    void ajuda(int numero, const QString &titulo, const QString &conteudo)
    {
        DadosTeste(programa).executa(
            QStringLiteral("INSERT INTO TB_SEMBRIO (CD_CAMPO_APLICATIVO, DS_TITULO_AJUDA, DS_CONTEUDO_AJUDA, "
                           "DT_ALTERACAO) VALUES (:N, :T, :C, CURRENT_TIMESTAMP)"),
            {{QStringLiteral("N"), numero}, {QStringLiteral("T"), titulo}, {QStringLiteral("C"), conteudo}});
    }
};

// The windows of the map that the program has so far, by window name. Every
// window added to the program adds its factory here, so that the names its
// controls carry are checked against the map.
using Fabrica = std::function<std::unique_ptr<QWidget>(Ambiente &)>;
// A key must equal the object name the window gives itself, which controlesDoMapaExistemNasJanelas
// checks. The windows are built on the data modules of the Ambiente passed in, so they must be
// destroyed before it.
QMap<QString, Fabrica> janelasConstruidas()
{
    return {
        {QStringLiteral("frmPrincipalVEK"),
         [](Ambiente &a) { return std::make_unique<TfrmPrincipalVEK>(a.dm); }},
        {QStringLiteral("frmUsuarios"),
         [](Ambiente &a) { return TURXfrmAncestral::Cria<TfrmUsuarios>(&a.usuarios); }},
        {QStringLiteral("frmAlterarSenha"),
         [](Ambiente &a) { return std::make_unique<TfrmAlterarSenha>(-1, nullptr, &a.usuarios); }},
    };
}

// What the help window showed: caption, title, text.
struct Exibido {
    QString legenda, titulo, mensagem;
};

// Runs `acao`, which opens the help window modally, and reads the window.
Exibido exibeEFecha(const std::function<void()> &acao)
{
    // This caption survives when the timer finds no help window, so the caller's comparison fails
    // with a readable value instead of an empty one.
    Exibido e{QStringLiteral("(não abriu)"), {}, {}};
    QTimer leitor; // local: a window that never opens leaves no timer behind
    leitor.setSingleShot(true);
    QObject::connect(&leitor, &QTimer::timeout, [&e] {
        if (auto *w = qobject_cast<TfrmSembrio *>(QApplication::activeModalWidget())) {
            e = {w->windowTitle(), w->lblTitulo->text(), w->lblMensagem->text()};
            w->accept();
        }
    });
    // The timer has to start before the action, because a modal window keeps the action from
    // returning. Interval 0 fires once that window's event loop runs, and accept() then ends the
    // loop and lets the action return.
    leitor.start(0);
    acao();
    return e;
}

// A register window of the map with one of its controls.
class TfrmProdutosTeste : public TURXfrmAncestralVEK {
public:
    QLineEdit *dbeDescricao_Produto;
    QLineEdit *edtSemAjuda;
    // The object names are the lookup keys: frmProdutos with dbeDescricao_Produto gives 34, while
    // edtSemAjuda has no entry and gives the window's 32. The dataset is attached here because
    // creating a register window without one is refused. The controls are children of the client
    // area, so Qt deletes them with it.
    explicit TfrmProdutosTeste(dataset::ConjuntoDados *cds)
    {
        setObjectName(QStringLiteral("frmProdutos"));
        dsAncestral->defineConjunto(cds);
        auto *l = new QVBoxLayout(AreaCliente());
        dbeDescricao_Produto = new QLineEdit(AreaCliente());
        dbeDescricao_Produto->setObjectName(QStringLiteral("dbeDescricao_Produto"));
        l->addWidget(dbeDescricao_Produto);
        edtSemAjuda = new QLineEdit(AreaCliente());
        edtSemAjuda->setObjectName(QStringLiteral("edtSemAjuda"));
        l->addWidget(edtSemAjuda);
    }
};

} // namespace

class TesteAjuda : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { preparaMotorTestes(); }

    // ---- the map

    void retornaIdAjuda_data()
    {
        // The lookup has three outcomes: a listed pair gives the control's number, a listed window
        // with an unlisted control gives the window's number, and an unlisted window gives 0. Case
        // counts in both names but with different results: a miscased window gives 0, a miscased
        // control of frmProdutos falls back to 32.
        QTest::addColumn<QString>("janela");
        QTest::addColumn<QString>("controle");
        QTest::addColumn<int>("id");
        const QString parte = QStringLiteral("frmRemetenteDestinatarioTransportador");
        QTest::newRow("janela principal") << "frmPrincipalVEK" << "" << 1;
        QTest::newRow("controle próprio") << "frmProdutos" << "dbeDescricao_Produto" << 34;
        QTest::newRow("controle sem entrada: número da janela") << "frmProdutos" << "btnQualquer" << 32;
        QTest::newRow("sem controle: número da janela") << "frmProdutos" << "" << 32;
        // The control name alone does not decide the number: dbedtEmail gives 9 in two windows and
        // 38 in frmUsuarios.
        QTest::newRow("e-mail da parte") << parte << "dbedtEmail" << 9;
        QTest::newRow("e-mail do emitente") << "frmCadastroEmitente" << "dbedtEmail" << 9;
        QTest::newRow("e-mail do usuário é outro") << "frmUsuarios" << "dbedtEmail" << 38;
        QTest::newRow("usuários: janela") << "frmUsuarios" << "" << 35;
        QTest::newRow("usuários: primeiro") << "frmUsuarios" << "dbedtUsuario" << 36;
        QTest::newRow("usuários: último") << "frmUsuarios" << "dbedtResp02" << 46;
        QTest::newRow("senha: login compartilhado") << "frmAlterarSenha" << "dbedtLOGIN" << 39;
        QTest::newRow("senha: nova senha") << "frmAlterarSenha" << "edtNovaSenha" << 41;
        QTest::newRow("parte: tipo de complemento 1") << parte << "dblkcbbTipoComplemento01" << 14;
        QTest::newRow("parte: complemento 3") << parte << "dbedtDESC_COMPLEMENTO3" << 19;
        QTest::newRow("parte: complemento 6") << parte << "dbedtDESC_COMPLEMENTO6" << 25;
        QTest::newRow("parte: município") << parte << "dblkcbbCOD_MUNICIPIO" << 31;
        QTest::newRow("seleção de emitente") << "frmSelecionaEmitente" << "dbgrdEmitentes" << 60;
        // This window uses other control names for the same subjects and shares their numbers:
        // edtDestCompl06 gives 25 like dbedtDESC_COMPLEMENTO6, and edtDestCidade gives 31 like
        // dblkcbbCOD_MUNICIPIO.
        QTest::newRow("nota: remetente, tipo de complemento 2") << "frmEmissaoNota" << "edtRemTpCompl02" << 16;
        QTest::newRow("nota: destinatário, complemento 6") << "frmEmissaoNota" << "edtDestCompl06" << 25;
        QTest::newRow("nota: destinatário, cidade") << "frmEmissaoNota" << "edtDestCidade" << 31;
        QTest::newRow("nota: aba do destinatário") << "frmEmissaoNota" << "ts5" << 73;
        QTest::newRow("nota: total") << "frmEmissaoNota" << "edtTotalNota" << 99;
        QTest::newRow("nota: grupo de produto") << "frmEmissaoNota" << "dblkcbxGrupo_Produto" << 101;
        QTest::newRow("nota: inconsistências") << "frmEmissaoNota" << "mmoInconsistencias" << 127;
        QTest::newRow("janela sem entradas") << "frmOutra" << "dbedtEmail" << 0;
        QTest::newRow("nome vazio") << "" << "" << 0;
        QTest::newRow("janela: caixa exata") << "frmprodutos" << "dbeDescricao_Produto" << 0;
        QTest::newRow("controle: caixa exata") << "frmProdutos" << "DBEDESCRICAO_PRODUTO" << 32;
    }
    void retornaIdAjuda()
    {
        QFETCH(QString, janela);
        QFETCH(QString, controle);
        QFETCH(int, id);
        QCOMPARE(ListHelp().RetornaIdAjuda(janela, controle), id);
    }

    // Every number from 1 to 127 but 100 is used, and each window's entries
    // are one block that starts with the window's own (single) entry: an
    // entry out of its block or listed twice would never be reached.
    void mapaBemFormado()
    {
        const TListHelp &mapa = ListHelp();
        QSet<int> numeros;
        QSet<QString> janelasVistas;
        QSet<QPair<QString, QString>> pares;
        QString atual;
        for (const TContextHelp &c : mapa.Itens()) {
            numeros << c.IdAjuda();
            // A change of name opens a new block, which must belong to a window not seen before
            // and start with an entry without a control. With the order A, B, A the third entry
            // fails, because A is already in janelasVistas.
            if (c.Janela() != atual) {
                QVERIFY2(!janelasVistas.contains(c.Janela()), qPrintable(c.Janela() + " fora do seu bloco"));
                QVERIFY2(c.Controle().isEmpty(), qPrintable(c.Janela() + " não começa pela entrada da janela"));
                atual = c.Janela();
                janelasVistas << atual;
            } else {
                QVERIFY2(!c.Controle().isEmpty(), qPrintable(c.Janela() + " com duas entradas de janela"));
            }
            const QPair<QString, QString> par(c.Janela(), c.Controle());
            QVERIFY2(!pares.contains(par), qPrintable(c.Janela() + "." + c.Controle() + " repetido"));
            pares << par;
        }
        // Both sides are sets, so a number shared by several controls counts once and 126 values
        // are expected. A gap and an unexpected number both fail. A new help number or window
        // means changing these limits and the window count below.
        QSet<int> esperados;
        for (int n = 1; n <= 127; ++n)
            if (n != 100)
                esperados << n;
        QCOMPARE(numeros, esperados);
        QCOMPARE(janelasVistas.size(), 8);
        // The total is compared with the distinct pairs and not with the numbers, since shared
        // numbers make the map longer than 126 entries.
        QCOMPARE(mapa.Count(), int(pares.size()));
    }

    // The names of the map are the windows' own: every control of the map is
    // found in its window once that window exists.
    void controlesDoMapaExistemNasJanelas()
    {
        // Declared before the window pointer, so the last window is destroyed while its data
        // modules still exist.
        Ambiente a;
        const QMap<QString, Fabrica> fabricas = janelasConstruidas();
        QStringList pendentes;
        QString atual;
        std::unique_ptr<QWidget> janela;
        for (const TContextHelp &c : ListHelp().Itens()) {
            if (c.Janela() != atual) {
                atual = c.Janela();
                // The old window goes before the next is built. Without a factory the pointer
                // stays null, and that null skips the rest of the block below. This relies on the
                // entries of a window being contiguous: each window is then built, or listed as
                // pending, once.
                janela.reset();
                if (!fabricas.contains(atual)) {
                    pendentes << atual;
                    continue;
                }
                janela = fabricas.value(atual)(a);
                QCOMPARE(janela->objectName(), atual);
            }
            if (!janela || c.Controle().isEmpty())
                continue;
            QVERIFY2(janela->findChild<QWidget *>(c.Controle()),
                     qPrintable(QStringLiteral("%1 não tem o controle %2").arg(atual, c.Controle())));
        }
        // A window without a factory is reported and does not fail the test, so its control names
        // stay unchecked until a factory is added.
        if (!pendentes.isEmpty())
            qInfo("Janelas do mapa ainda não construídas: %s", qPrintable(pendentes.join(", ")));
    }

    // ---- the texts

    void carregaAjudaDoNumero()
    {
        Ambiente a;
        a.ajuda(9, QStringLiteral("E-mail"), QStringLiteral("primeiro"));
        a.ajuda(9, QStringLiteral("E-mail (outro)"), QStringLiteral("segundo"));
        a.ajuda(7, QStringLiteral("Nome"), QStringLiteral("nome"));
        dataset::ConjuntoDados &cds = a.sembrio.cdsSembrio;

        // Number 9 has two rows, 55 has none and 7 has one. The counts 2, 0 and 1 show that each
        // load replaces the rows of the one before.
        a.sembrio.CarregaAjuda(9);
        QCOMPARE(cds.quantidade(), 2);
        QCOMPARE(cds.valor("DS_CONTEUDO_AJUDA").texto(), QStringLiteral("primeiro")); // lowest ID_SEMBRIO first
        QCOMPARE(cds.valor("CD_CAMPO_APLICATIVO").inteiro(), 9);
        a.sembrio.CarregaAjuda(55);
        QVERIFY(cds.vazio());
        a.sembrio.CarregaAjuda(7);
        QCOMPARE(cds.quantidade(), 1);
        QCOMPARE(cds.valor("DS_TITULO_AJUDA").texto(), QStringLiteral("Nome"));
    }

    void janelaMostraOTextoDoNumero_data()
    {
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("com texto") << 9 << "ENDEREÇO DE E-MAIL" << "Informe o e-mail do contato: <nome>@domínio.";
        QTest::newRow("sem texto") << 55 << "" << TfrmSembrio::kSemAjuda;
        QTest::newRow("número zero") << 0 << "" << TfrmSembrio::kSemAjuda;
    }
    void janelaMostraOTextoDoNumero()
    {
        QFETCH(int, numero);
        QFETCH(QString, titulo);
        QFETCH(QString, mensagem);
        Ambiente a;
        a.ajuda(9, QStringLiteral("Endereço de e-mail"), QStringLiteral("Informe o e-mail do contato: <nome>@domínio."));
        TfrmSembrio frm(a.sembrio);
        // The first showing fills the labels with the text of 9. If the window read its text once
        // only, the rows for 55 and 0 would still show that title. Zero matters because the map
        // returns it for an unknown window.
        frm.DefineCampoAjuda(9);
        frm.show(); // a window shown before keeps nothing of it
        frm.hide();
        frm.DefineCampoAjuda(numero);
        frm.show();
        QCOMPARE(frm.windowTitle(), QStringLiteral("..: Ajuda"));
        QCOMPARE(frm.lblTitulo->text(), titulo);
        QCOMPARE(frm.lblMensagem->text(), mensagem);
        // The stored message has a word in angle brackets. As rich text Qt could take it for a tag
        // and hide it, so the label must be plain text.
        QCOMPARE(frm.lblMensagem->textFormat(), Qt::PlainText);
    }

    // The manual and a field's help without a text say which is missing,
    // and both close with a click on "Fechar".
    void semTextoFechaPeloBotao_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("legenda");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("Manual de Ajuda") << true << "..: Manual de Ajuda" << TfrmSembrio::kSemManual;
        QTest::newRow("campo") << false << "..: Ajuda" << TfrmSembrio::kSemAjuda;
    }
    void semTextoFechaPeloBotao()
    {
        QFETCH(bool, manual);
        QFETCH(QString, legenda);
        QFETCH(QString, mensagem);
        Ambiente a;
        TfrmPrincipalVEK principal(a.dm);
        Exibido e{QStringLiteral("(não abriu)"), {}, {}};
        bool clicou = false;
        QTimer leitor;
        // This timer repeats, unlike the one in exibeEFecha: a tick that comes before the window
        // is visible returns, and the next one tries again 10 ms later.
        QObject::connect(&leitor, &QTimer::timeout, [&] {
            auto *w = qobject_cast<TfrmSembrio *>(QApplication::activeModalWidget());
            if (!w || !w->isVisible())
                return;
            // Stopped before anything else, so that events handled during the picture or the click
            // cannot start a second pass.
            leitor.stop();
            e = {w->windowTitle(), w->lblTitulo->text(), w->lblMensagem->text()};
            if (const QString fotos = qEnvironmentVariable("VEK_FOTOS"); !fotos.isEmpty())
                w->grab().save(QStringLiteral("%1/ajuda-%2.png").arg(fotos, manual ? u"manual"_qs : u"campo"_qs));
            if (auto *fechar = w->findChild<QPushButton *>(QStringLiteral("btnFechar")); fechar && fechar->isVisible()) {
                QTest::mouseClick(fechar, Qt::LeftButton);
                clicou = true;
            } else {
                // Closing this way leaves clicou false, so a missing or hidden button ends as a
                // failed check and not as a test that waits forever.
                w->reject(); // never hang the test
            }
        });
        leitor.start(10);
        // The manual opens from its menu action. The other route asks for a window the map does
        // not list, so its number is 0 and no text is found.
        if (manual)
            principal.Acao(QStringLiteral("actManualAjuda"))->trigger();
        else
            ExibeAjudaCampo(QStringLiteral("frmOutra"), QString());
        QCOMPARE(e.legenda, legenda);
        // Only the start is compared, so the message may go on after the fixed wording.
        QVERIFY2(e.mensagem.startsWith(mensagem), qPrintable(e.mensagem));
        QVERIFY(clicou);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // A shared number shows the same text in both windows; a control without
    // an entry shows its window's text.
    void exibeAjudaPeloMapa_data()
    {
        QTest::addColumn<QString>("janela");
        QTest::addColumn<QString>("controle");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("e-mail da parte") << "frmRemetenteDestinatarioTransportador" << "dbedtEmail" << "E-MAIL";
        QTest::newRow("e-mail do emitente") << "frmCadastroEmitente" << "dbedtEmail" << "E-MAIL";
        QTest::newRow("controle sem entrada") << "frmProdutos" << "btnQualquer" << "PRODUTOS";
        QTest::newRow("janela sem entradas") << "frmOutra" << "" << "";
    }
    void exibeAjudaPeloMapa()
    {
        QFETCH(QString, janela);
        QFETCH(QString, controle);
        QFETCH(QString, titulo);
        Ambiente a;
        a.ajuda(9, QStringLiteral("e-mail"), QStringLiteral("texto do e-mail"));
        a.ajuda(32, QStringLiteral("Produtos"), QStringLiteral("texto dos produtos"));
        // The stored titles are in lower or mixed case and are expected in capitals. For frmOutra
        // the title is empty but the message is not, and the empty script shows that the notice
        // came in the help window and not in a message box.
        const Exibido e = exibeEFecha([&] { ExibeAjudaCampo(janela, controle); });
        QCOMPARE(e.legenda, QStringLiteral("..: Ajuda"));
        QCOMPARE(e.titulo, titulo);
        QVERIFY(!e.mensagem.isEmpty());
        QVERIFY(a.roteiro.mostradas().isEmpty());
    }

    // F1 in a register window shows the help of its focused control.
    void f1NaJanelaDeCadastro()
    {
        Ambiente a;
        a.ajuda(32, QStringLiteral("Produtos"), QStringLiteral("texto dos produtos"));
        a.ajuda(34, QStringLiteral("Descrição do produto"), QStringLiteral("texto da descrição"));
        InstalaAjudaCampos();
        dataset::ConjuntoDados cds(QStringLiteral("cdsAjudas"));
        dataset::Provedor p;
        // The provider refers to the fixture, so the fixture must outlive the dataset. The window
        // is declared after the dataset and is therefore destroyed first.
        p.conexao = [&a]() -> db::Conexao & { return a.dm.MainConnection(); };
        cds.defineProvedor(p);
        cds.defineSql(QStringLiteral("SELECT * FROM TB_SEMBRIO"));
        auto frm = TURXfrmAncestral::Cria<TfrmProdutosTeste>(&cds);
        frm->show();
        frm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm.get()));

        frm->dbeDescricao_Produto->setFocus();
        // The help window opens while the key press is being handled, so keyClick does not return
        // until that window closes. That is why the key press is the action given to exibeEFecha.
        Exibido e = exibeEFecha([&] { QTest::keyClick(frm->dbeDescricao_Produto, Qt::Key_F1); });
        QCOMPARE(e.legenda, QStringLiteral("..: Ajuda"));
        QCOMPARE(e.titulo, QStringLiteral("DESCRIÇÃO DO PRODUTO"));
        QCOMPARE(e.mensagem, QStringLiteral("texto da descrição"));

        frm->activateWindow(); // the test platform does not hand activation back by itself
        QVERIFY(QTest::qWaitForWindowActive(frm.get()));
        // This control is not in the map, so F1 falls back from the control to number 32, the
        // window's own text.
        frm->edtSemAjuda->setFocus();
        e = exibeEFecha([&] { QTest::keyClick(frm->edtSemAjuda, Qt::Key_F1); });
        QCOMPARE(e.legenda, QStringLiteral("..: Ajuda"));
        QCOMPARE(e.titulo, QStringLiteral("PRODUTOS"));

        // The handler belongs to the class and not to the window, so it would otherwise stay
        // installed after this test.
        TURXfrmAncestralVEK::DefineExibidorAjuda({});
        frm->close();
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated meta-object code has to
// be included after it.
QTEST_MAIN(TesteAjuda)
#include "test_ajuda.moc"
