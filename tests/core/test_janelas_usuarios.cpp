/*
 * Drives the login, password and user windows through their real controls, typing, clicking and
 * pressing Tab, then checks the messages shown, the window state and what the business classes
 * read back. Each test builds its own AmbienteUsuarios, whose roteiro records the dialog texts and
 * supplies scripted answers, so the order of clicks, checks and limpa calls matters. Controls are
 * looked up by object name, which makes those names part of the contract with the windows. Windows
 * that block their caller are answered by comJanelaModal from a timer running inside the blocked
 * call.
 */
#include "AmbienteUsuarios.h"
#include "Digitacao.h"
#include "core/VEKLoginRN.h"
#include "core/VEKUsuariosRN.h"
#include "core/VEKUtils.h"
#include "core/ui/VEKAlteraSenha.h"
#include "core/ui/VEKEsqueciSenha.h"
#include "core/ui/VEKLogin.h"
#include "core/ui/VEKPrincipal.h"
#include "core/ui/VEKUsuarios.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

using namespace vek;
using Resultado = TLoginRN::Resultado;

namespace {

// Returns every recorded text in the order shown, for tests that must prove that no extra message
// appeared.
QStringList textos(const dialogs::DialogosRoteirizados &r)
{
    QStringList t;
    for (const auto &m : r.mostradas())
        t << m.texto;
    return t;
}

QString ultima(const dialogs::DialogosRoteirizados &r)
{
    // With nothing recorded this gives a null string, so a comparison with an expected message
    // simply fails instead of reading the last item of an empty list.
    return r.mostradas().isEmpty() ? QString() : r.mostradas().last().texto;
}

// Aborts the whole run when the control is missing or is not of type T, because callers
// dereference the result at once. QVERIFY cannot serve here: on failure it returns without a
// value, and this function must return a pointer.
template <class T>
T *filho(QWidget *janela, const char *nome)
{
    T *w = janela->findChild<T *>(QLatin1String(nome));
    if (!w)
        qFatal("controle ausente: %s", nome);
    return w;
}

// Tests call this twice on the same edit and expect only the second text to count, as with the
// corrected answer in janelaEsqueciSenha.
void digita(QWidget *janela, const char *nome, const QString &texto)
{
    digitaTexto(filho<QLineEdit>(janela, nome), texto);
}

void clica(QWidget *janela, const char *nome)
{
    // Searching by the common base class lets one helper serve both push buttons and tool buttons.
    QAbstractButton *b = janela->findChild<QAbstractButton *>(QLatin1String(nome));
    // A disabled button would ignore the click and the test would then fail somewhere less
    // obvious. On failure the macro returns from this helper only, not from the test that called
    // it.
    QVERIFY2(b && b->isEnabled(), nome);
    QTest::mouseClick(b, Qt::LeftButton);
}

void escolhe(QWidget *janela, const char *nome, int indice)
{
    auto *c = filho<QComboBox>(janela, nome);
    c->setCurrentIndex(indice);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the user.
    // Emitting it by hand runs the handlers a real choice would run, even when the index was
    // already the current one.
    emit c->activated(indice);
}

// The window as the user sees it, for a look at its layout.
void fotografa(QWidget *janela, const QString &nome)
{
    // The folder is relative to the working directory of the run. mkpath also succeeds when the
    // folder exists, and a later picture with the same name replaces the earlier one.
    QDir().mkpath(QStringLiteral("telas"));
    janela->grab().save(QStringLiteral("telas/%1.png").arg(nome));
}

// Runs `acao` (which opens a modal window) and, once the window named
// `nome` is up, `resposta` on it.
void comJanelaModal(const char *nome, const std::function<void(QWidget *)> &resposta,
                    const std::function<void()> &acao)
{
    // Stays false if acao returns without the named window ever having become the active modal
    // one, which the final check reports.
    bool respondida = false;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        // acao blocks inside the modal window's own event loop, and that loop is what delivers
        // these timeouts. A modal window with another name is left alone and the polling goes on.
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->objectName() == QLatin1String(nome)) {
            // Stopped before resposta runs, since resposta may spin the event loop itself and
            // would otherwise be entered again for the same window.
            vigia.stop();
            respondida = true;
            resposta(w);
        }
    });
    vigia.start(10);
    // Returns only after the modal window has closed, so resposta has to end by closing it.
    acao();
    QVERIFY2(respondida, nome);
}

} // namespace

// Each test declares its environment before its windows, so the windows are destroyed first and
// never outlive the data they are bound to.
class TestJanelasUsuarios : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // The login window through its controls: required fields, a refused
    // login clears both edits, an accepted one closes with the user's code.
    void janelaLogin()
    {
        AmbienteUsuarios a;
        const int maria = a.cria({});
        a.parametros.AtualizaParametro(QStringLiteral("SolicitarLoginLocal"), QStringLiteral("1"));
        TfrmLogin w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("..: Login do Usuário"));
        QCOMPARE(filho<QLabel>(&w, "lbl1")->text().contains(QStringLiteral("Esqueceu sua senha? Clique aqui!")), true);
        fotografa(&w, QStringLiteral("frmLogin"));

        // Both edits are empty here, yet only the login is complained about: fields are checked in
        // order, and the first missing one ends the attempt.
        clica(&w, "sbtnEfetuaLogin");
        QCOMPARE(ultima(a.roteiro), QStringLiteral("Campo LOGIN de preenchimento obrigatório."));
        digita(&w, "edtLogin", "maria");
        // The edit turns what is typed into upper case, so "maria" reads back as "MARIA".
        QCOMPARE(w.edtLogin->text(), QStringLiteral("MARIA"));
        clica(&w, "sbtnEfetuaLogin");
        QCOMPARE(ultima(a.roteiro), QStringLiteral("Campo SENHA de preenchimento obrigatório."));
        digita(&w, "edtSenha", "segredo2");
        // Return in the password edit must do the same as clicking the login button.
        QTest::keyClick(w.edtSenha, Qt::Key_Return);
        QCOMPARE(ultima(a.roteiro), QStringLiteral("LOGIN ou SENHA INVÁLIDO."));
        QVERIFY(w.edtLogin->text().isEmpty() && w.edtSenha->text().isEmpty());
        QVERIFY(w.isVisible());
        // The built-in account, while local login is asked for.
        digita(&w, "edtLogin", "zurido");
        digita(&w, "edtSenha", "vekoffline");
        clica(&w, "sbtnEfetuaLogin");
        QCOMPARE(ultima(a.roteiro), QStringLiteral("LOGIN ou SENHA INVÁLIDO."));

        // Emptying the record is what lets the next check prove that an accepted login shows no
        // message at all.
        a.roteiro.limpa();
        // The leading space is deliberate: the login must still match the stored user.
        digita(&w, "edtLogin", " maria");
        digita(&w, "edtSenha", "segredo1");
        clica(&w, "sbtnEfetuaLogin");
        QVERIFY(a.roteiro.mostradas().isEmpty());
        QVERIFY(w.LoginEfetuado());
        QVERIFY(!w.Encerramento());
        QCOMPARE(w.CodUsuario(), QString::number(maria));
        QVERIFY(!w.isVisible());

        // A user row changed outside the program ends the program.
        a.executaFora(QStringLiteral("UPDATE USUARIOS SET DESC_USUARIO = 'OUTRA' WHERE COD_USUARIO = %1").arg(maria));
        // A new window is needed because the first one has already closed with an accepted login.
        // The credentials are still the right ones, so the refusal can only come from the altered
        // row.
        TfrmLogin w2;
        w2.show();
        digita(&w2, "edtLogin", "maria");
        digita(&w2, "edtSenha", "segredo1");
        clica(&w2, "sbtnEfetuaLogin");
        QCOMPARE(ultima(a.roteiro),
                 QStringLiteral("Usuário alterado inadequadamente. Não é possível fazer login no sistema."));
        QVERIFY(!w2.LoginEfetuado());
        // A merely wrong password leaves the window open for another try, whereas this refusal
        // also asks for the program to end.
        QVERIFY(w2.Encerramento());
    }

    // The rest of the start runs once the login window has painted, once;
    // a login confirmed before that (a script) runs it first, ahead of the
    // check: here it asks for a local login, so the built-in account is
    // refused.
    void preparoDoLogin()
    {
        AmbienteUsuarios a;
        a.cria({});
        {
            // The inner block gives the first case its own counter and window, both gone before
            // the second case starts.
            int vezes = 0;
            TfrmLogin w;
            w.DefinePreparo([&] { ++vezes; });
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // Waits with the event loop running, because the preparation may come slightly after
            // the window is reported as exposed.
            QTRY_COMPARE(vezes, 1);
            // Forces a second paint and then runs whatever it queued; the count must stay at 1.
            w.repaint();
            QCoreApplication::processEvents();
            QCOMPARE(vezes, 1);
        }
        int vezes = 0;
        TfrmLogin w;
        // This window is never shown, so no paint can start the preparation and only the login
        // click is left to do it.
        w.DefinePreparo([&] {
            ++vezes;
            a.parametros.AtualizaParametro(QStringLiteral("SolicitarLoginLocal"), QStringLiteral("1"));
        });
        digita(&w, "edtLogin", "zurido");
        digita(&w, "edtSenha", "vekoffline");
        clica(&w, "sbtnEfetuaLogin");
        QCOMPARE(vezes, 1);
        // Together with the count of 1 this fixes the order: had the credentials been checked
        // first, the parameter set by the preparation would not yet have applied.
        QCOMPARE(ultima(a.roteiro), QStringLiteral("LOGIN ou SENHA INVÁLIDO."));
        QVERIFY(!w.LoginEfetuado());
    }

    // The login window built ahead (the start builds it while the database
    // attaches) is the one the login shows; built once, gone afterwards.
    void loginPreparadoAntes()
    {
        AmbienteUsuarios a;
        TfrmPrincipalVEK principal(a.dm, nullptr, TfrmPrincipalVEK::Montagem::AposLogin);
        principal.PreparaLogin();
        // The second call must find the window already built and add nothing, hence the single
        // child counted below.
        principal.PreparaLogin();
        const QList<TfrmLogin *> prontas = principal.findChildren<TfrmLogin *>();
        QCOMPARE(prontas.size(), 1);
        QVERIFY(!prontas[0]->isVisible());
        QWidget *mostrada = nullptr;
        // The window is remembered and then left through its exit button, so EfetuaLogin returns
        // without an accepted login.
        comJanelaModal("frmLogin", [&](QWidget *j) {
            mostrada = j;
            clica(j, "bbtnSair");
        }, [&] { principal.EfetuaLogin(); });
        // Only the addresses are compared. The window is expected to be gone by now, so neither
        // pointer may be dereferenced.
        QCOMPARE(mostrada, prontas[0]);
        QVERIFY(!principal.LoginAceito());
        QVERIFY(principal.findChildren<TfrmLogin *>().isEmpty());
    }

    // After a reset the login opens the change of the one-time password;
    // only a new password lets the user in.
    void senhaProvisoriaNoLogin()
    {
        AmbienteUsuarios a;
        const int maria = a.cria({});
        // The returned one-time password is needed twice: to log in, and as the current password
        // in the change window.
        const QString provisoria = TUsuariosRN().RedefineSenhaUsuario(maria);
        TfrmLogin w;
        w.show();
        digita(&w, "edtLogin", "maria");
        digita(&w, "edtSenha", provisoria);
        // The login click does not return until the change window closes, so the change has to be
        // made from inside this callback.
        comJanelaModal("frmAlterarSenha", [&](QWidget *j) {
            fotografa(j, QStringLiteral("frmAlterarSenha_provisoria"));
            // When the change is forced by a login, the list of users and the reset button are
            // hidden, leaving the user only their own password to change.
            QVERIFY(!filho<QTableView>(j, "DBGrid1")->isVisible());
            QVERIFY(!filho<QPushButton>(j, "btnRedefinirSenha")->isVisible());
            QCOMPARE(filho<QLineEdit>(j, "dbedtLOGIN")->text(), QStringLiteral("MARIA"));
            digita(j, "edtSenhaAtual", provisoria);
            digita(j, "edtNovaSenha", "MinhaNova9");
            digita(j, "edtConfirmarSenha", "MinhaNova9");
            clica(j, "btnConfirma");
        }, [&] { clica(&w, "sbtnEfetuaLogin"); });
        QVERIFY(w.LoginEfetuado());
        // Typed as "MinhaNova9" and accepted as "minhanova9": letter case does not count when
        // logging in.
        QCOMPARE(TLoginRN().Autentica("MARIA", "minhanova9"), Resultado::Aceito);
        QVERIFY(!TLoginRN().SenhaProvisoria(QString::number(maria)));
    }

    // The forgotten-password window: fields in order, a wrong answer, then
    // the right ones give a one-time password shown once.
    void janelaEsqueciSenha()
    {
        AmbienteUsuarios a;
        a.cria({});
        TfrmEsqueciSenha w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // -1 means no question chosen. Index 0 is a real question, so it could not stand for an
        // empty choice.
        QCOMPARE(w.cbbPergunta01->currentIndex(), -1);
        // The second half accepts a run in which no widget of the application has the focus, as
        // happens when the window is not active.
        QVERIFY(w.edtLogin->hasFocus() || !QApplication::focusWidget());
        clica(&w, "btnRedefinirSenha");
        QCOMPARE(ultima(a.roteiro), QStringLiteral("Campo (Login) de preenchimento obrigatorio!"));
        digita(&w, "edtLogin", "maria");
        clica(&w, "btnRedefinirSenha");
        QCOMPARE(ultima(a.roteiro), QStringLiteral("Campo (Pergunta 01) de preenchimento obrigatorio!"));
        escolhe(&w, "cbbPergunta01", 1);
        digita(&w, "edtResp01", "toto do sitio");
        clica(&w, "btnRedefinirSenha");
        QCOMPARE(ultima(a.roteiro), QStringLiteral("Campo (Pergunta 02) de preenchimento obrigatorio!"));
        escolhe(&w, "cbbPergunta02", 2);
        clica(&w, "btnRedefinirSenha");
        QCOMPARE(ultima(a.roteiro), QStringLiteral("Campo (Resposta 02) de preenchimento obrigatorio!"));
        digita(&w, "edtResp02", "piao de plastico");
        fotografa(&w, QStringLiteral("frmEsqueciSenha"));
        clica(&w, "btnRedefinirSenha");
        QCOMPARE(ultima(a.roteiro), QStringLiteral("Dados Incorretos!"));
        QCOMPARE(a.roteiro.mostradas().last().tipo, dialogs::Tipo::Erro);
        // The window keeps its other entries after a refusal, so correcting this one answer is
        // enough.
        digita(&w, "edtResp02", "piao de madeira");
        clica(&w, "btnRedefinirSenha");
        const QString msg = ultima(a.roteiro);
        QVERIFY2(msg.startsWith(QStringLiteral("Senha redefinida com sucesso! Sua nova senha é \"")), qPrintable(msg));
        // Splitting at the quotation marks, section 0 is the text before the first mark and
        // section 1 the password: from é "ABCD1234" it takes ABCD1234.
        const QString nova = msg.section('"', 1, 1);
        QCOMPARE(nova.size(), 8);
        QCOMPARE(TLoginRN().Autentica("MARIA", nova), Resultado::Aceito);
        QVERIFY(w.isVisible()); // the window stays open
    }

    // The password window: current password, exact confirmation, change;
    // and an administrator's reset after the confirmation.
    void janelaAlterarSenha()
    {
        AmbienteUsuarios a;
        const int maria = a.cria({});
        const int joao = a.cria(a.emissor());
        TfrmAlterarSenha w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.dbedtLOGIN->text(), QStringLiteral("MARIA"));
        QCOMPARE(a.usuarios.cdsAlteraSenha.quantidade(), 2); // not the built-in account
        fotografa(&w, QStringLiteral("frmAlterarSenha"));

        clica(&w, "btnConfirma");
        QCOMPARE(ultima(a.roteiro), QStringLiteral("Campo SENHA atual de preenchimento OBRIGATÓRIO."));
        // Two entries are wrong at once, the current password and the confirmation. The message
        // about the current password must win, which fixes the order of the checks.
        digita(&w, "edtSenhaAtual", "errada");
        digita(&w, "edtNovaSenha", "Nova1");
        digita(&w, "edtConfirmarSenha", "NOVA1");
        clica(&w, "btnConfirma");
        QCOMPARE(ultima(a.roteiro), QStringLiteral("O campo SENHA ATUAL está com valor incorreto."));
        digita(&w, "edtSenhaAtual", "segredo1");
        clica(&w, "btnConfirma");
        // Confirmation differs only in case: refused (it is compared exactly).
        QCOMPARE(ultima(a.roteiro), QStringLiteral("O campo CONFIRMAR SENHA não coincide com o campo NOVA SENHA."));
        digita(&w, "edtConfirmarSenha", "Nova1");
        clica(&w, "btnConfirma");
        QCOMPARE(ultima(a.roteiro), QStringLiteral("Senha alterada com sucesso!"));
        QVERIFY(w.edtSenhaAtual->text().isEmpty() && w.edtNovaSenha->text().isEmpty());
        // The new password was typed as "Nova1". Login ignores case although the confirmation box
        // does not.
        QCOMPARE(TLoginRN().Autentica("MARIA", "NOVA1"), Resultado::Aceito);
        // Changing the password through the window must leave the row passing the same integrity
        // check that refuses rows altered from outside.
        QVERIFY(a.usuarios.VerificaIntegridadeUsuario(QString::number(maria)));

        // Another user chosen: what was typed goes.
        digita(&w, "edtSenhaAtual", "algo");
        // Moving the current row of the data set is how another user gets chosen; the window
        // follows it, clearing the edits and showing the new login.
        a.usuarios.cdsAlteraSenha.localiza("COD_USUARIO", joao);
        QVERIFY(w.edtSenhaAtual->text().isEmpty());
        QCOMPARE(w.dbedtLOGIN->text(), QStringLiteral("JOAO"));

        a.roteiro.limpa();
        // Scripts a No for the first question only. The second click has no scripted answer, and
        // the reset is expected to go through.
        a.roteiro.responde(dialogs::Nao);
        clica(&w, "btnRedefinirSenha");
        QCOMPARE(ultima(a.roteiro), QStringLiteral("Deseja redefinir a senha do usuário \"JOAO EMISSOR\" ?"));
        // The old password still works, so answering No changed nothing.
        QCOMPARE(TLoginRN().Autentica("JOAO", "OUTRA2"), Resultado::Aceito);
        clica(&w, "btnRedefinirSenha");
        const QString msg = ultima(a.roteiro);
        QVERIFY2(msg.startsWith(QStringLiteral("Senha do usuário \"JOAO EMISSOR\" ALTERADA.\n\r\n\rNova senha é ")),
                 qPrintable(msg));
        // Takes everything after the label, then cuts at the first space: "Nova senha é ABC12345
        // xyz" gives "ABC12345 xyz" and then "ABC12345".
        const QString nova = msg.section(QStringLiteral("Nova senha é "), 1).section(' ', 0, 0);
        QCOMPARE(TLoginRN().Autentica("JOAO", nova), Resultado::Aceito);
        QVERIFY(TLoginRN().SenhaProvisoria(QString::number(joao)));
    }

    // The main window opens the users and password windows for
    // administrators and the built-in account only.
    void menusPrivilegiados()
    {
        AmbienteUsuarios a;
        a.cria({});
        const int joao = a.cria(a.emissor());
        TfrmPrincipalVEK principal(a.dm);
        a.dm.SetCodUsuarioLogado(QString::number(joao));
        principal.actManterUsuariosExecute();
        principal.actAlterarSenhaExecute();
        // Exactly two texts, one for each refused action. Had either opened its modal window, the
        // call would have blocked and never reached this line.
        QCOMPARE(textos(a.roteiro), QStringList(2, QStringLiteral("Usuário sem privilégio para usar esta funcionalidade.")));
        a.dm.SetCodUsuarioLogado(QStringLiteral("0"));
        comJanelaModal("frmUsuarios", [](QWidget *j) { j->close(); }, [&] { principal.actManterUsuariosExecute(); });
        comJanelaModal("frmAlterarSenha", [](QWidget *j) { clica(j, "btnSair"); },
                       [&] { principal.actAlterarSenhaExecute(); });
        // Still the two earlier refusals, so opening the windows with privilege added no message.
        QCOMPARE(a.roteiro.mostradas().size(), 2);
    }

    // The users register: include through the controls (the password and
    // answers reach the table as hashes), edit keeping the password, and
    // the refusal of a row changed outside the program.
    void janelaUsuarios()
    {
        AmbienteUsuarios a;
        a.cria({});
        a.dm.SetCodUsuarioLogado(QStringLiteral("0"));
        auto j = TURXfrmAncestral::Cria<TfrmUsuarios>(&a.usuarios);
        j->show();
        QApplication::setActiveWindow(j.get());
        QVERIFY(QTest::qWaitForWindowActive(j.get()));
        QVERIFY(!j->dbedtUsuario->isEnabled());
        QVERIFY(j->dbedtResp01->text().isEmpty());

        clica(j.get(), "sBtnIncluir");
        // The grid is locked while a row is being included, so the current row cannot change under
        // the edits.
        QVERIFY(!j->DBGrid1->isEnabled());
        digita(j.get(), "dbedtUsuario", "ana pereira");
        digita(j.get(), "dbedtEmail", "Ana@Empresa.com.br");
        digita(j.get(), "dbedtLogin", "ana");
        digita(j.get(), "dbedtCPF", "11144477735");
        digita(j.get(), "dbedtSENHA", "Flor77");
        digita(j.get(), "edtConfirmarSenha", "Flor78");
        // The position is looked up by text, so the test does not depend on the order in which the
        // profiles are listed.
        const int emissor = j->dblkcbxCOD_PERFIL->findText(QStringLiteral("EMISSOR"));
        QVERIFY(emissor >= 0);
        escolhe(j.get(), "dblkcbxCOD_PERFIL", emissor);
        escolhe(j.get(), "cbbPergunta01", 0);
        digita(j.get(), "dbedtResp01", "gato");
        escolhe(j.get(), "cbbPergunta02", 3);
        digita(j.get(), "dbedtResp02", "32221100");
        fotografa(j.get(), QStringLiteral("frmUsuarios_inclusao"));
        clica(j.get(), "sBtnSalvar");
        // The mismatch between the two passwords stops the save, and the window stays in inclusion
        // with its entries kept, so only the confirmation is typed again.
        QCOMPARE(ultima(a.roteiro), QStringLiteral("Senha inválida!"));
        // Passwords are not case-sensitive: both boxes take upper case, so a
        // confirmation typed in another case matches.
        digita(j.get(), "edtConfirmarSenha", "flor77");
        QCOMPARE(j->dbedtSENHA->text(), QStringLiteral("FLOR77"));
        QCOMPARE(j->edtConfirmarSenha->text(), QStringLiteral("FLOR77"));
        a.roteiro.limpa();
        clica(j.get(), "sBtnSalvar");
        QCOMPARE(textos(a.roteiro), QStringList{"INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"});
        QVERIFY(j->DBGrid1->isEnabled());
        QVERIFY(j->dbedtResp01->text().isEmpty()); // unbound again
        // One joined string checks four columns: the e-mail in lower case, profile code 2, and
        // questions 0 and 3, which are the combo box indexes chosen above.
        QCOMPARE(a.dados.valor("SELECT EMAIL || '|' || COD_PERFIL || '|' || CP01 || '|' || CP02 FROM USUARIOS "
                               "WHERE LOGIN = 'ANA'").texto(),
                 QStringLiteral("ana@empresa.com.br|2|0|3"));
        QString codigo;
        QCOMPARE(TLoginRN().Autentica("ana", "flor77", &codigo), Resultado::Aceito);
        // Starts at a value that no user code equals, so the later comparison fails if
        // ValidaRespostas leaves it untouched.
        int pelaResposta = -1;
        // The answer was typed as "gato" but is matched through the hash of "GATO", so answers too
        // are put in upper case before hashing. The user found this way must be the one who logged
        // in.
        QVERIFY(a.usuarios.ValidaRespostas("ANA", 0, 3, EmbaralhaTexto("GATO"), EmbaralhaTexto("32221100"),
                                           pelaResposta));
        QCOMPARE(QString::number(pelaResposta), codigo);

        // Edit: the secrets start blank, and blank keeps them.
        QVERIFY(a.usuarios.cdsUsuarios.localiza("LOGIN", "ANA"));
        clica(j.get(), "sBtnEditar");
        QVERIFY(j->dbedtSENHA->text().isEmpty() && j->dbedtResp01->text().isEmpty());
        // Unlike the answers, the chosen questions are loaded again when editing.
        QCOMPARE(j->cbbPergunta02->currentIndex(), 3);
        digita(j.get(), "dbedtUsuario", "ana pereira lima");
        fotografa(j.get(), QStringLiteral("frmUsuarios_edicao"));
        // Another question needs its answer.
        escolhe(j.get(), "cbbPergunta01", 2);
        clica(j.get(), "sBtnSalvar");
        QCOMPARE(ultima(a.roteiro), QStringLiteral("Campo ( 'RESPOSTA DE SEGURANÇA 01') de preenchimento OBRIGATÓRIO!"));
        // Back on the original question, the stored answer fits again and the box may stay blank.
        escolhe(j.get(), "cbbPergunta01", 0);
        a.roteiro.limpa();
        clica(j.get(), "sBtnSalvar");
        QCOMPARE(textos(a.roteiro), QStringList{"INFORMAÇÕES CADASTRADAS/ALTERADAS COM SUCESSO!"});
        // The password box was blank when saving, and the old password still works.
        QCOMPARE(TLoginRN().Autentica("ANA", "FLOR77"), Resultado::Aceito);
        QVERIFY(a.usuarios.VerificaIntegridadeUsuario(codigo));

        // A row changed outside the program cannot be edited.
        a.executaFora("UPDATE USUARIOS SET COD_PERFIL = 1 WHERE LOGIN = 'ANA'");
        // The data set still holds the row as it was before the outside change; reopening it loads
        // the altered one.
        a.usuarios.cdsUsuarios.reabre();
        QVERIFY(a.usuarios.cdsUsuarios.localiza("LOGIN", "ANA"));
        clica(j.get(), "sBtnEditar");
        QCOMPARE(ultima(a.roteiro),
                 QStringLiteral("Usuário alterado inadequadamente. Não é possível alterar este registro."));
        // The refusal comes before the data set enters edit mode, so there is nothing to cancel.
        QCOMPARE(a.usuarios.cdsUsuarios.estado(), dataset::Estado::Navegacao);
        fotografa(j.get(), QStringLiteral("frmUsuarios"));
    }

    // The Tab key goes through the boxes as they read: each password box to
    // the next, then the CPF; each question to its answer.
    void ordemTabulacaoUsuarios()
    {
        AmbienteUsuarios a;
        a.cria({});
        a.dm.SetCodUsuarioLogado(QStringLiteral("0"));
        auto j = TURXfrmAncestral::Cria<TfrmUsuarios>(&a.usuarios);
        j->show();
        QApplication::setActiveWindow(j.get());
        // Needed before any Tab: with no active window there is no focus widget to send the keys
        // to.
        QVERIFY(QTest::qWaitForWindowActive(j.get()));
        clica(j.get(), "sBtnIncluir");
        // Puts the focus on the starting control, presses Tab once for each expected name and
        // records where the focus lands. The lists are compared whole, so a failure is judged on
        // the path and not on one step.
        const auto segue = [&](QWidget *de, const QStringList &esperados) {
            de->setFocus();
            QStringList vistos;
            for (qsizetype i = 0; i < esperados.size(); ++i) {
                // The key goes to whichever control has the focus now, not to the starting one, so
                // each step continues from the last.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                vistos << QApplication::focusWidget()->objectName();
            }
            QCOMPARE(vistos, esperados);
        };
        // Five Tabs from the login edit. The walk ends on the first question, where the next one
        // begins.
        segue(j->dbedtLogin, {"dblkcbxCOD_PERFIL", "dbedtSENHA", "edtConfirmarSenha", "dbedtCPF", "cbbPergunta01"});
        segue(j->cbbPergunta01, {"dbedtResp01", "cbbPergunta02", "dbedtResp02"});
        fotografa(j.get(), QStringLiteral("frmUsuarios_tabulacao"));
        // Ends the pending inclusion without saving before the window is destroyed.
        clica(j.get(), "sBtnCancelar");
    }
};

// Supplies a main with a QApplication, which widgets require. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestJanelasUsuarios)
#include "test_janelas_usuarios.moc"
