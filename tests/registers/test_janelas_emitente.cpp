// The emitter windows driven offscreen by their object names.
#include "DadosTeste.h"
#include "Digitacao.h"
#include "ProgramaTeste.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/inscricao/InscricaoEstadual.h"
#include "registers/VEKModulosTabelas.h"
#include "registers/VEKdmEmitente.h"
#include "registers/ui/VEKCadastroEmitente.h"
#include "registers/ui/VEKSelecionaEmitente.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace vek;
using db::Valor;

namespace {

// What each test needs, built in dependency order: members are constructed from top to bottom, so
// dm exists before tabelas and emitentes take its address, and programa before dados. Destruction
// runs the other way. Tests declare it first and the window after it, so the window is destroyed
// while the modules are still registered.
struct Ambiente {
    ProgramaTeste programa;
    dialogs::DialogosRoteirizados roteiro;
    // Scripted answers for the registration check. With 0 here the registration 130000019 is
    // accepted, while the answer 1 given later to another number makes the window call it invalid.
    inscricao::VerificadorInscricaoRoteirizado inscricoes{0};
    TdmPrincipal dm;
    TModulosTabelas tabelas{&dm};
    TdmEmitente emitentes{&dm};
    DadosTeste dados{programa};
    // The body runs once every member is built, so the registered pointers refer to complete
    // modules.
    Ambiente()
    {
        defineDmPrincipal(&dm);
        defineDmEmitente(&emitentes);
    }
    ~Ambiente()
    {
        // The links are set on the class, not on one window, so they would outlast the test.
        // Clearing them drops lambdas that refer to its local variables.
        TfrmCadastroEmitente::DefineLigacoes({});
        defineDmEmitente(nullptr);
        defineDmPrincipal(nullptr);
    }
    QStringList textos() const
    {
        QStringList t;
        for (const auto &m : roteiro.mostradas())
            t << m.texto;
        return t;
    }
};

// Insists on an enabled button, because a click on a disabled one would do nothing and the fault
// would show up later, somewhere else.
void clica(QWidget *janela, const char *botao)
{
    auto *b = janela->findChild<QToolButton *>(QLatin1String(botao));
    QVERIFY2(b && b->isEnabled(), botao);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Gives null when no child has both this name and this type, so a wrong type looks the same as a
// wrong name.
template <class T>
T *controle(QWidget *janela, const char *nome)
{
    return janela->findChild<T *>(QLatin1String(nome));
}

// Selects the entry and then emits activated by hand: setCurrentIndex alone does not emit it, and
// Qt sends that signal only when a user picks an item.
void escolheTipo(QWidget *janela, const QString &texto)
{
    auto *c = controle<QComboBox>(janela, "dblkcbxTipoEmitente");
    const int i = c->findText(texto);
    QVERIFY2(i >= 0, qPrintable(texto));
    c->setCurrentIndex(i);
    emit c->activated(i);
}

// Types only into an enabled edit, so a field the window should have opened but did not fails here
// under its own name.
void digita(QWidget *janela, const char *nome, const QString &texto)
{
    auto *e = controle<QLineEdit>(janela, nome);
    QVERIFY2(e && e->isEnabled(), nome);
    digitaTexto(e, texto);
}

// Pictures are optional: with the variable unset or empty nothing is written and the tests run the
// same.
void salvaImagem(QWidget *janela, const QString &nome)
{
    const QString pasta = qEnvironmentVariable("VEK_IMAGENS_TESTE");
    if (pasta.isEmpty())
        return;
    QCoreApplication::processEvents(); // the grid's pending column sizing, as the user's loop would run it
    janela->grab().save(QDir(pasta).filePath(nome));
}

// The grid as a user sees it: every title whole, the name column (the
// first) the widest.
void gradeInteira(QTableView *grade)
{
    // The column widths are settled by events still in the queue; measuring before they run would
    // read the old sizes.
    QCoreApplication::processEvents();
    QHeaderView *h = grade->horizontalHeader();
    for (int i = 0; i < h->count(); ++i) {
        QVERIFY2(h->sectionSize(i) >= h->sectionSizeHint(i),
                 qPrintable(grade->model()->headerData(i, Qt::Horizontal).toString()));
        // Strictly wider, so another column of equal width fails. Column 0 is not compared with
        // itself.
        if (i > 0)
            QVERIFY(h->sectionSize(0) > h->sectionSize(i));
    }
}

// Moves the cursor of the dataset the window works on, so the next button clicked acts on this
// emitter. Returns false when the code is not there.
bool posicionaEm(TdmEmitente &e, const QString &codigo)
{
    return e.cdsEmitente.localiza(QStringLiteral("COD_EMITENTE"), Valor(codigo));
}

// Rows written by the fixture carry no checksum: one post through the
// register gives them theirs.
void sela(TdmEmitente &e, const QString &codigo)
{
    // Opened only when closed, since a test may seal several rows one after the other.
    if (!e.cdsEmitente.ativo())
        e.cdsEmitente.abre();
    QVERIFY(e.cdsEmitente.localiza(QStringLiteral("COD_EMITENTE"), Valor(codigo)));
    // No field is changed between edit and post; going through the register is enough to get the
    // checksum, which is then applied.
    e.cdsEmitente.edita();
    e.cdsEmitente.grava();
    e.cdsEmitente.aplicaAtualizacoes();
}

// The messages are compared character by character, so the leading blanks and the order of \n
// before \r count.
const QString kViolada = QStringLiteral("                BASE DE DADOS VIOLADA.\n\r");

} // namespace

class TestJanelasEmitente : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { preparaMotorTestes(); }

    // Saves three times in the same window: a valid emitter, then a duplicate, then an invalid
    // registration. Only the first may leave a row behind.
    void incluiEmitente()
    {
        Ambiente a;
        auto j = TURXfrmAncestral::Cria<TfrmCadastroEmitente>();
        j->show();
        QVERIFY(QTest::qWaitForWindowExposed(j.get()));
        QVERIFY(!j->dbedtDescEmitente->isEnabled());
        // The edit-kind options are shown whole (they were cut in half).
        QVERIFY(j->rbParcial->height() >= j->rbParcial->sizeHint().height());
        clica(j.get(), "sBtnIncluir");
        QVERIFY(!j->dbgrdEmitentes->isEnabled());
        // Inserting switches to the complete kind of edit, as a new emitter needs all its fields.
        QVERIFY(j->rbCompleta->isChecked());
        escolheTipo(j.get(), "PESSOA JURÍDICA INSCRITA");
        // The registration field is checked after the type is chosen, because this type is one
        // that has a registration.
        QVERIFY(j->dbedtInscEstadual->isEnabled());
        digita(j.get(), "dbedtDescEmitente", "agropecuária sol ltda");
        digita(j.get(), "dbedtCNPJEmitente", "11a444777000161"); // the letter is refused
        digita(j.get(), "dbedtInscEstadual", "130000019");
        digita(j.get(), "dbedtEmail", "Contato@Sol.com");
        digita(j.get(), "dbedtDescResponsavel", "maria da silva");
        digita(j.get(), "dbedtCPFResponsavel", "52998224725");
        digita(j.get(), "dbedtInscEstadualMatriz", "130000019");
        salvaImagem(j.get(), "cadastro-emitente-inclusao.png");
        clica(j.get(), "sBtnSalvar");
        QCOMPARE(a.textos(), QStringList{"INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"});
        // Six columns in one comparison. Names typed in small letters come back in capitals, the
        // e-mail goes the other way, to small letters, and the tax number is stored as 14 digits
        // without the refused letter. The 1 is the mark of a row registered by hand.
        QCOMPARE(a.dados.valor("SELECT DESC_EMITENTE || '/' || CPF_CNPJ || '/' || INSC_ESTADUAL || '/' || EMAIL || '/' "
                               "|| ATUALIZADO_ONLINE || '/' || DESC_RESPONSAVEL FROM EMITENTE"),
                 Valor("AGROPECUÁRIA SOL LTDA/11444777000161/130000019/contato@sol.com/1/MARIA DA SILVA"));
        // One save makes one check, although the same number was typed in two fields.
        QCOMPARE(a.inscricoes.chamadas().size(), 1);
        QCOMPARE(a.inscricoes.chamadas().first().uf, QStringLiteral("QK"));
        QVERIFY(j->dbgrdEmitentes->isEnabled());
        QVERIFY(!j->dbedtDescEmitente->isEnabled());
        gradeInteira(j->dbgrdEmitentes);
        salvaImagem(j.get(), "cadastro-emitente.png");

        // The same CPF/CNPJ and registration again: refused, still in insert.
        a.roteiro.limpa();
        clica(j.get(), "sBtnIncluir");
        escolheTipo(j.get(), "PESSOA JURÍDICA INSCRITA");
        // The name differs on purpose: the refusal must come from the tax number and registration
        // together, not from the name.
        digita(j.get(), "dbedtDescEmitente", "outro nome");
        digita(j.get(), "dbedtCNPJEmitente", "11444777000161");
        digita(j.get(), "dbedtInscEstadual", "130000019");
        digita(j.get(), "dbedtInscEstadualMatriz", "130000019");
        clica(j.get(), "sBtnSalvar");
        QCOMPARE(a.textos(), QStringList{"Já existe um emitente cadastrado com este CPF/CNPJ (ou Repartição Fazendária) "
                                         "e com esta Inscrição Estadual."});
        // The refused row stays open with what was typed, so the next case changes only the
        // registration and saves again.
        QVERIFY(a.emitentes.cdsEmitente.emEdicao());

        // An invalid registration: refused.
        a.roteiro.limpa();
        // The answer has to be scripted before the save asks for it. The new number also takes the
        // row past the duplicate check, leaving the registration as the only reason to refuse.
        a.inscricoes.responde("130000027", 1);
        digita(j.get(), "dbedtInscEstadual", "130000027");
        clica(j.get(), "sBtnSalvar");
        QCOMPARE(a.textos(), QStringList{"Inscrição Estadual INVÁLIDA para o estado de VELMORA."});
        QCOMPARE(a.dados.conta("EMITENTE"), 1);
        clica(j.get(), "sBtnCancelar");
    }

    // The administrative unit is the sequence service's: while including,
    // its four edits take no typing, each has its caption, and the Tab key
    // goes from the e-mail on without stopping there.
    void unidadeAdministrativaSomenteLeitura()
    {
        Ambiente a;
        auto j = TURXfrmAncestral::Cria<TfrmCadastroEmitente>();
        j->show();
        // Both the Tab key and focusWidget depend on the window being active.
        QApplication::setActiveWindow(j.get());
        QVERIFY(QTest::qWaitForWindowActive(j.get()));
        clica(j.get(), "sBtnIncluir");
        const QList<QLabel *> rotulos = j->findChildren<QLabel *>();
        for (QLineEdit *e : {j->dbedtCodUndAdm, j->dbedtUndAdm, j->dbedtSigla, j->dbedtMunicipio}) {
            QVERIFY2(e->isReadOnly(), qPrintable(e->objectName()));
            QTest::mouseClick(e, Qt::LeftButton);
            QTest::keyClicks(e, "SECRETARIA");
            QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
            // A caption counts only if it is tied to the edit as its buddy, is visible and has
            // some text; a label that merely sits nearby does not.
            const auto legenda = std::find_if(rotulos.begin(), rotulos.end(), [e](QLabel *l) {
                return l->buddy() == e && !l->text().trimmed().isEmpty() && l->isVisible();
            });
            QVERIFY2(legenda != rotulos.end(), qPrintable(e->objectName()));
        }
        // Brings the record up to date with the controls before its fields are read, so typing
        // that had got through would show up as a value that is not null.
        a.emitentes.cdsEmitente.atualizaRegistro();
        for (const char *campo : {"COD_UNID_ADM", "DESC_UNID_ADM", "SIGLA_UNID_ADM", "MUNICIPIO_UNID_ADM"})
            QVERIFY2(a.emitentes.cdsEmitente.valor(QLatin1String(campo)).ehNulo(), campo);
        j->dbedtEmail->setFocus();
        QTest::keyClick(j->dbedtEmail, Qt::Key_Tab);
        // The next stop after the e-mail is the responsible person's name, so none of the four
        // edits took the focus.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("dbedtDescResponsavel"));
        salvaImagem(j.get(), "cadastro-emitente-unidade.png");
        clica(j.get(), "sBtnCancelar");
    }

    // Walks through what the edit button does. A sound row opens partly if maintained online and
    // fully if registered by hand. A row changed outside is never opened: by hand, the user is
    // told to delete and include it again; online, the result depends on the two flags below.
    void edicaoConfereChecksum()
    {
        Ambiente a;
        // The 0 marks the row as maintained online; rows typed in the window are stored with 1.
        const QString online = a.dados.emitente({.nome = "ONLINE LTDA", .atualizadoOnline = 0});
        const QString manual = a.dados.emitente({.nome = "MANUAL LTDA", .cpfCnpj = "11444777000161"});
        sela(a.emitentes, online);
        sela(a.emitentes, manual);
        int cancelamentos = 0;
        bool livres = false, pendentes = false;
        // The lambdas capture by reference, so changing livres or pendentes later alters the
        // answers the open window gets, with no need to set the links again. The third one only
        // counts how often a cancellation is asked for.
        TfrmCadastroEmitente::DefineLigacoes({[&](const QString &) { return livres; }, [&] { return pendentes; },
                                              [&] { ++cancelamentos; }});
        auto j = TURXfrmAncestral::Cria<TfrmCadastroEmitente>();
        j->show();
        QVERIFY(QTest::qWaitForWindowExposed(j.get()));

        // A sound row maintained online: only the responsible person.
        QVERIFY(posicionaEm(a.emitentes, online));
        QVERIFY(j->rbParcial->isChecked());
        clica(j.get(), "sBtnEditar");
        QVERIFY2(a.emitentes.cdsEmitente.emEdicao(), qPrintable(a.textos().join(" | ")));
        QVERIFY(j->dbedtDescResponsavel->isEnabled() && j->dbedtCPFResponsavel->isEnabled());
        // The emitter's own data stays closed; only the two fields of the responsible person open.
        QVERIFY(!j->dbedtDescEmitente->isEnabled() && !j->dblkcbxTipoEmitente->isEnabled());
        QVERIFY(!j->dbedtInscEstadualMatriz->isEnabled());
        salvaImagem(j.get(), "cadastro-emitente-parcial.png");
        clica(j.get(), "sBtnCancelar");

        // A sound row registered by hand: everything.
        QVERIFY(posicionaEm(a.emitentes, manual));
        clica(j.get(), "sBtnEditar");
        QVERIFY(j->dbedtDescEmitente->isEnabled() && j->dblkcbxTipoEmitente->isEnabled());
        QCOMPARE(a.emitentes.cdsEmitente.valor("INSC_ESTADUAL").texto(), QStringLiteral("123456789"));
        clica(j.get(), "sBtnCancelar");
        // Neither sound row may raise a message, which also shows that sela gave both a matching
        // checksum.
        QVERIFY(a.textos().isEmpty());

        // Rows changed outside the program.
        a.dados.executa("UPDATE EMITENTE SET DESC_EMITENTE = DESC_EMITENTE || 'X'");
        // The UPDATE went past the dataset, so it is reopened to load the changed names. "MANUAL
        // LTDA" is now "MANUAL LTDAX" and no longer fits its checksum.
        a.emitentes.cdsEmitente.fecha();
        a.emitentes.cdsEmitente.abre();

        QVERIFY(posicionaEm(a.emitentes, manual));
        clica(j.get(), "sBtnEditar");
        QVERIFY(!a.emitentes.cdsEmitente.emEdicao());
        QCOMPARE(a.textos(), QStringList{kViolada + "Para normalização da base de dados:\n\r\n\r* Exclua este Emitente e "
                                                    "inclua novamente."});

        a.roteiro.limpa();
        QVERIFY(posicionaEm(a.emitentes, online));
        clica(j.get(), "sBtnEditar");
        QVERIFY(!a.emitentes.cdsEmitente.emEdicao());
        QVERIFY(a.textos().first().startsWith(kViolada + "Para normalização da base de dados:\n\r\n\r* Solicite uma nova"));
        // With livres false the user is only told to request a new sequence; nothing is cancelled.
        QCOMPARE(cancelamentos, 0);

        // Now the first link answers true and nothing is pending, so the same click on the same
        // row warns and cancels once.
        livres = true;
        a.roteiro.limpa();
        clica(j.get(), "sBtnEditar");
        QVERIFY(a.textos().first().startsWith(kViolada + "Por segurança, sua sequência numérica será CANCELADA."));
        QCOMPARE(cancelamentos, 1);

        pendentes = true;
        a.roteiro.limpa();
        clica(j.get(), "sBtnEditar");
        // Only the last message is compared, as other messages may come before it. The count
        // staying at 1 shows that pending notes stop the second cancellation.
        QCOMPARE(a.textos().last(),
                 QStringLiteral("Existem notas PENDENTES. Transmita as notas emitidas antes de cancelar a sequência."));
        QCOMPARE(cancelamentos, 1);
        QVERIFY(!a.emitentes.cdsEmitente.emEdicao());
        QCOMPARE(a.emitentes.cdsSelecionaEmitente.quantidade(), 2); // the filter is gone
    }

    // One emitter for each outcome: refused for its links, refused because it is the selected one,
    // and free to be deleted, first with the user saying no and then yes.
    void exclusao()
    {
        Ambiente a;
        const QString online = a.dados.emitente({.nome = "ONLINE LTDA", .atualizadoOnline = 0});
        const QString atual = a.dados.emitente({.nome = "ATUAL LTDA", .cpfCnpj = "11444777000161"});
        const QString livre = a.dados.emitente({.nome = "LIVRE LTDA", .cpfCnpj = "11222333000262"});
        // Set before the click, since deletion compares the row with the emitter in use.
        a.dm.SetCodEmitenteAtual(atual);
        auto j = TURXfrmAncestral::Cria<TfrmCadastroEmitente>();
        j->show();
        QVERIFY(QTest::qWaitForWindowExposed(j.get()));

        QVERIFY(posicionaEm(a.emitentes, online));
        clica(j.get(), "sBtnlExcluirComMensagem");
        QCOMPARE(a.textos(), QStringList{"O Emitente não pode ser excluído devido vínculos existentes com outras tabelas."});

        a.roteiro.limpa();
        QVERIFY(posicionaEm(a.emitentes, atual));
        clica(j.get(), "sBtnlExcluirComMensagem");
        QCOMPARE(a.textos(), QStringList{"Emitente encontra-se selecionado impossibilitando sua exclusão!"});

        a.roteiro.limpa();
        QVERIFY(posicionaEm(a.emitentes, livre));
        // Answers are queued before the click, because the question is asked and answered while
        // the click is being handled.
        a.roteiro.responde(dialogs::Nao);
        clica(j.get(), "sBtnlExcluirComMensagem");
        QCOMPARE(a.textos(), (QStringList{"Confirmar exclusão de registro?", "Exclusão do Registro Cancelada pelo Usuário."}));
        // All three rows remain: the two refusals and the No removed nothing.
        QCOMPARE(a.dados.conta("EMITENTE"), 3);

        a.roteiro.limpa();
        QVERIFY(posicionaEm(a.emitentes, livre));
        // Two Sim answers are queued for this deletion, against the single No above. The count
        // falling from 3 to 2 is the proof that it went through.
        a.roteiro.responde(dialogs::Sim);
        a.roteiro.responde(dialogs::Sim);
        clica(j.get(), "sBtnlExcluirComMensagem");
        QCOMPARE(a.dados.conta("EMITENTE"), 2);
        QVERIFY(j->dbgrdEmitentes->isEnabled());
    }

    // Four visits to the selection window after a login, each in its own block so that one window
    // is gone before the next is created. They share one Ambiente, so the emitter chosen in one
    // visit is still the current one in the next.
    void selecao()
    {
        Ambiente a;
        const QString primeiro = a.dados.emitente({.nome = "ALFA LTDA"});
        const QString segundo = a.dados.emitente({.nome = "BETA LTDA", .cpfCnpj = "11444777000161"});
        a.dm.SetCodEmitenteAtual(primeiro);
        {
            auto j = TURXfrmAncestral::Cria<TfrmSelecionaEmitente>();
            // The origin is given before the window is shown; coming from the login, closing
            // without a choice asks about leaving the system.
            j->DefineOrigem(TfrmSelecionaEmitente::kOrigemLogin);
            j->show();
            QVERIFY(QTest::qWaitForWindowExposed(j.get()));
            QCOMPARE(a.emitentes.cdsSelecionaEmitente.quantidade(), 2);
            QVERIFY(!j->pnlBaseBotosAncestralVEK->isVisible());
            gradeInteira(j->gridEmitentes);
            salvaImagem(j.get(), "seleciona-emitente.png");
            // Closed without a choice after the login: No keeps the program.
            a.roteiro.responde(dialogs::Nao);
            j->close();
            QCOMPARE(a.textos(), QStringList{"Deseja SAIR do sistema?"});
            QVERIFY(!j->SaidaSolicitada());
            // No choice gives an empty code, and the emitter in use stays as it was.
            QCOMPARE(j->CodEmitenteSelecionado(), QString());
            QCOMPARE(a.dm.CodEmitenteAtual(), primeiro);
        }
        {
            a.roteiro.limpa();
            auto j = TURXfrmAncestral::Cria<TfrmSelecionaEmitente>();
            j->DefineOrigem(TfrmSelecionaEmitente::kOrigemLogin);
            j->show();
            QVERIFY(QTest::qWaitForWindowExposed(j.get()));
            QVERIFY(a.emitentes.cdsSelecionaEmitente.localiza("COD_EMITENTE", Valor(segundo)));
            j->gridEmitentes->setFocus();
            // Return on the grid chooses the row under the dataset's cursor and closes the window,
            // with no need for the confirm button.
            QTest::keyClick(j->gridEmitentes, Qt::Key_Return);
            QVERIFY(!j->isVisible());
            QCOMPARE(j->CodEmitenteSelecionado(), segundo);
            QCOMPARE(a.dm.CodEmitenteAtual(), segundo);
            QVERIFY(a.textos().isEmpty()); // a choice made closes without asking
        }
        {
            auto j = TURXfrmAncestral::Cria<TfrmSelecionaEmitente>();
            j->DefineOrigem(TfrmSelecionaEmitente::kOrigemLogin);
            j->show();
            QVERIFY(QTest::qWaitForWindowExposed(j.get()));
            QVERIFY(a.emitentes.cdsSelecionaEmitente.localiza("COD_EMITENTE", Valor(primeiro)));
            clica(j.get(), "sbtnConfirmaSelecao");
            // The confirm button leads to the same result as Return, here switching back from the
            // second emitter to the first.
            QCOMPARE(a.dm.CodEmitenteAtual(), primeiro);
            a.roteiro.responde(dialogs::Sim);
        }
        {
            a.roteiro.limpa();
            auto j = TURXfrmAncestral::Cria<TfrmSelecionaEmitente>();
            j->DefineOrigem(TfrmSelecionaEmitente::kOrigemLogin);
            j->show();
            QVERIFY(QTest::qWaitForWindowExposed(j.get()));
            a.roteiro.responde(dialogs::Sim);
            j->close();
            // Read after close: the window only records the wish to leave, and the object is still
            // alive until the block ends.
            QVERIFY(j->SaidaSolicitada());
        }
    }
};

QTEST_MAIN(TestJanelasEmitente)
#include "test_janelas_emitente.moc"
