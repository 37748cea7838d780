/*
 * Runs the modal login dialog and leaves its outcome in m_loginEfetuado, m_codUsuario and
 * m_encerramento, which the caller reads once exec() returns. sbtnEfetuaLoginClick is the centre:
 * it finishes the deferred start work, checks the edits, asks TLoginRN and then accepts, rejects
 * or leaves the window open for another try. A scripted login waits in g_roteiro until the window
 * shows and then presses the same button, so it passes the same checks as a typed one. The work
 * held in m_preparo runs once, at whichever comes first: a paint, a login attempt or the
 * forgotten-password link.
 */
#include "VEKLogin.h"
#include "VEKAlteraSenha.h"
#include "VEKEsqueciSenha.h"
#include "core/VEKLoginRN.h"
#include "log/Log.h"
#include "platform/dataset/Vinculos.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/MarcasTempo.h"
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

using namespace vek;

namespace {

struct LoginRoteirizado {
    QString login;
    QString senha;
};
// Kept outside the class because the static setters fill it before a window need exist. Empty
// means that a person types the login.
std::optional<LoginRoteirizado> g_roteiro;

void aviso(const QString &texto) { dialogs::MessageDlg(texto, dialogs::Tipo::Aviso, dialogs::Ok); }

} // namespace

void TfrmLogin::DefineLoginRoteirizado(const QString &login, const QString &senha)
{
    g_roteiro = LoginRoteirizado{login, senha};
}

void TfrmLogin::LeLoginRoteirizadoEntradaPadrao()
{
    QTextStream entrada(stdin);
    const QString login = entrada.readLine();
    const QString senha = entrada.readLine();
    DefineLoginRoteirizado(login, senha);
}

TfrmLogin::TfrmLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("..: Login do Usuário"));
    setProperty("HelpContext", 310);
    // No border icons: the window is left through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *corpo = new QWidget(this);
    auto *colunas = new QVBoxLayout(corpo);
    colunas->setContentsMargins(16, 16, 16, 8);
    auto *campos = new QFormLayout;
    edtLogin = new QLineEdit(corpo);
    edtLogin->setObjectName(QStringLiteral("edtLogin"));
    edtLogin->setMaxLength(60);
    dataset::defineCaixa(edtLogin, dataset::Caixa::Maiusculas);
    campos->addRow(new QLabel(QStringLiteral("Login:."), corpo), edtLogin);
    edtSenha = new QLineEdit(corpo);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setMaxLength(20);
    edtSenha->setEchoMode(QLineEdit::Password);
    campos->addRow(new QLabel(QStringLiteral("Senha:."), corpo), edtSenha);
    colunas->addLayout(campos);

    lbl1 = new QLabel(QStringLiteral("<a href=\"#\">Esqueceu sua senha? Clique aqui!</a>"), corpo);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(lbl1, &QLabel::linkActivated, this, [this] { lbl1Click(); });
    colunas->addWidget(lbl1, 0, Qt::AlignRight);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    sbtnEfetuaLogin = new QPushButton(QStringLiteral("&Confirmar"), corpo);
    sbtnEfetuaLogin->setObjectName(QStringLiteral("sbtnEfetuaLogin"));
    sbtnEfetuaLogin->setDefault(true);
    bbtnSair = new QPushButton(QStringLiteral("&Sair"), corpo);
    bbtnSair->setObjectName(QStringLiteral("bbtnSair"));
    // A dialog's push buttons are auto-default unless told otherwise and take over Enter when
    // focused; turning that off leaves Confirmar as the default wherever the focus is.
    bbtnSair->setAutoDefault(false);
    botoes->addWidget(sbtnEfetuaLogin);
    botoes->addWidget(bbtnSair);
    colunas->addLayout(botoes);
    layout->addWidget(corpo);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->addWidget(new QLabel(QStringLiteral("VEKOffline - Nota Fiscal Tessira"), StatusBar1));
    layout->addWidget(StatusBar1);

    connect(sbtnEfetuaLogin, &QPushButton::clicked, this, [this] { sbtnEfetuaLoginClick(); });
    connect(bbtnSair, &QPushButton::clicked, this, [this] { bbtnSairClick(); });
    // Enter (in the password edit too) presses the default button, Confirmar.

    setFixedSize(360, sizeHint().height());
    // Needs the fixed size set just before, since rect() is read here. With a parent 1024 wide at
    // x = 0 the centre is 511, the dialog's own centre is 179, and the window lands at x = 332.
    if (parent)
        move(parent->geometry().center() - rect().center());
}

void TfrmLogin::showEvent(QShowEvent *evento)
{
    // Each showing starts as not logged in, so a window shown again cannot report the result of
    // its previous run.
    m_loginEfetuado = false;
    QDialog::showEvent(evento);
    edtLogin->setFocus();
    QTimer::singleShot(0, this, [] { sys::marcaTempo("login_exibido"); });
    // The script is queued, not run here: it ends in accept() or reject(), which must find the
    // loop of exec() already running to end it.
    if (g_roteiro) {
        m_roteirizado = true;
        QTimer::singleShot(0, this, [this] { executaRoteiro(); });
    }
}

bool TfrmLogin::event(QEvent *evento)
{
    // The base class handles the event first, so the painting is done before the work is queued.
    // Several paints may queue several calls; executaPreparo lets only the first do anything.
    const bool tratado = QDialog::event(evento);
    // Once painted the window is there for the user: the rest of the start
    // runs at the next pass of the loop.
    if (evento->type() == QEvent::Paint && m_preparo)
        QTimer::singleShot(0, this, [this] { executaPreparo(); });
    return tratado;
}

void TfrmLogin::executaPreparo()
{
    // The member is emptied before the work is called. A second queued call, or one made while the
    // work itself runs events, then finds nothing and returns.
    if (auto preparo = std::exchange(m_preparo, {}))
        preparo();
}

void TfrmLogin::executaRoteiro()
{
    // Two showings may each queue a run; the second finds the script already used.
    if (!g_roteiro)
        return;
    const LoginRoteirizado r = *g_roteiro;
    // Dropped before the click, which may open message boxes with loops of their own, so that no
    // later showing can use the same login again.
    g_roteiro.reset();
    edtLogin->setText(r.login);
    edtSenha->setText(r.senha);
    // click() returns only when the handler has finished. An accepted login has hidden the window
    // by then, so a window still visible means a refusal and is closed through Sair.
    sbtnEfetuaLogin->click();
    if (isVisible())
        bbtnSair->click();
}

void TfrmLogin::bbtnSairClick()
{
    m_loginEfetuado = false;
    reject();
}

void TfrmLogin::lbl1Click()
{
    executaPreparo();
    TfrmEsqueciSenha janela(this);
    janela.exec();
}

bool TfrmLogin::trocaSenhaProvisoria()
{
    // A one-time password from a reset opens nothing but the change of
    // itself; a script cannot type a new one.
    if (m_roteirizado)
        return false;
    dialogs::MessageDlg(QStringLiteral("Sua senha é provisória. Cadastre agora uma nova senha para entrar no "
                                       "sistema."),
                        dialogs::Tipo::Informacao, dialogs::Ok);
    TfrmAlterarSenha janela(m_codUsuario.toInt(), this);
    janela.exec();
    // The answer comes from asking TLoginRN again, not from the dialog's result: a window closed
    // without a change still counts as provisional.
    return !TLoginRN().SenhaProvisoria(m_codUsuario);
}

void TfrmLogin::sbtnEfetuaLoginClick()
{
    sys::marcaTempo("login_confirmado");
    executaPreparo();
    if (edtLogin->text().trimmed().isEmpty()) {
        aviso(QStringLiteral("Campo LOGIN de preenchimento obrigatório."));
        edtLogin->setFocus();
        return;
    }
    // The login is trimmed but the password is taken as typed, so a password made only of spaces
    // passes this test and goes on to the check.
    if (edtSenha->text().isEmpty()) {
        aviso(QStringLiteral("Campo SENHA de preenchimento obrigatório."));
        edtSenha->setFocus();
        return;
    }
    try {
        TLoginRN rn;
        const QString senha = edtSenha->text();
        edtSenha->clear(); // the password stays no longer than needed
        QString codigo;
        sys::marcaTempo("senha_inicio");
        const TLoginRN::Resultado resultado = rn.Autentica(edtLogin->text().trimmed(), senha, &codigo);
        sys::marcaTempo("senha_fim");
        switch (resultado) {
        case TLoginRN::Resultado::Invalido:
            // A script has nobody to close a message box: it reads the
            // refusal on its standard error, and the window closes.
            if (m_roteirizado)
                qWarning("LOGIN ou SENHA INVÁLIDO.");
            else
                aviso(QStringLiteral("LOGIN ou SENHA INVÁLIDO."));
            edtLogin->clear();
            edtLogin->setFocus();
            return;
        case TLoginRN::Resultado::UsuarioAlterado:
            // The code is kept even though the login fails, so CodUsuario() alone proves nothing;
            // callers must test LoginEfetuado() first.
            m_codUsuario = codigo;
            dialogs::MessageDlg(TLoginRN::MensagemUsuarioAlterado(), dialogs::Tipo::Erro, dialogs::Ok);
            m_loginEfetuado = false;
            m_encerramento = true;
            reject();
            return;
        case TLoginRN::Resultado::BaseAlterada:
            dialogs::MessageDlg(TLoginRN::MensagemBaseAlterada(), dialogs::Tipo::Erro, dialogs::Ok);
            m_loginEfetuado = false;
            m_encerramento = true;
            reject();
            return;
        case TLoginRN::Resultado::Aceito:
            break;
        }
        // Must be set before the next test, because trocaSenhaProvisoria reads the member and not
        // the local code.
        m_codUsuario = codigo;
        if (rn.SenhaProvisoria(codigo) && !trocaSenhaProvisoria()) {
            aviso(QStringLiteral("A senha provisória precisa ser trocada para entrar no sistema."));
            edtLogin->clear();
            edtLogin->setFocus();
            return;
        }
        m_loginEfetuado = true;
        accept();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{6C2120AD-4C47-41FE-A153-F82EB4D102A0}", e);
        aviso(QStringLiteral("Ocorreu o seguinte erro ao fazer o login: ") + QString::fromUtf8(e.what()));
        // An error during the check ends the program in the same way as a failed integrity check;
        // it does not offer another try.
        m_loginEfetuado = false;
        m_encerramento = true;
        reject();
    }
}
