#include "VEKPrincipal.h"
#include "VEKAlteraSenha.h"
#include "VEKLogin.h"
#include "VEKUsuarios.h"
#include "core/VEKUsuariosRN.h"
#include "core/EncerraPrograma.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKLoginRN.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/ExecucaoDesenvolvedor.h"
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmPrincipalVEK::TfrmPrincipalVEK(TdmPrincipal &dm, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmPrincipalVEK"));
    setWindowTitle(dm.ConfigApp().RetornaCaptionFormPrincipal());
    resize(1024, 700);

    auto *centro = new QWidget(this);
    auto *layout = new QVBoxLayout(centro);
    auto *titulo = new QLabel(QStringLiteral("Nota Fiscal Tessira"), centro);
    titulo->setAlignment(Qt::AlignCenter);
    QFont f = titulo->font();
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    titulo->setFont(f);
    layout->addWidget(titulo);
    setCentralWidget(centro);

    m_lblBanco = new QLabel(QStringLiteral("Banco: %1").arg(dm.ParametroBanco()), this);
    m_lblBanco->setObjectName(QStringLiteral("lblBanco"));
    m_lblMaquina = new QLabel(
        QStringLiteral("Máquina: %1").arg(dm.DadosConexao() ? dm.DadosConexao()->GetIPMaquina() : QString()), this);
    m_lblMaquina->setObjectName(QStringLiteral("lblMaquina"));
    statusBar()->addWidget(m_lblBanco, 1);
    statusBar()->addPermanentWidget(m_lblMaquina);

    // The menus come with the windows they open.
    QMenu *cadastros = menuBar()->addMenu(QStringLiteral("&Cadastros"));
    cadastros->setObjectName(QStringLiteral("mniCadastros"));
    QMenu *usuarios = cadastros->addMenu(QStringLiteral("Usuários"));
    usuarios->setObjectName(QStringLiteral("mniUsuarios"));
    QAction *manter = usuarios->addAction(QStringLiteral("Manter Usuários"));
    manter->setObjectName(QStringLiteral("actManterUsuarios"));
    manter->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F3));
    connect(manter, &QAction::triggered, this, [this] { actManterUsuariosExecute(); });
    QAction *senha = usuarios->addAction(QStringLiteral("A&lterar Senha"));
    senha->setObjectName(QStringLiteral("actAlterarSenha"));
    senha->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5));
    connect(senha, &QAction::triggered, this, [this] { actAlterarSenhaExecute(); });
}

bool TfrmPrincipalVEK::UsuarioPrivilegiado()
{
    if (TUsuariosRN().UsuarioLogadoTemPrivilegio())
        return true;
    vek::dialogs::MessageDlg(QStringLiteral("Usuário sem privilégio para usar esta funcionalidade."),
                             vek::dialogs::Tipo::Aviso, vek::dialogs::Ok);
    return false;
}

void TfrmPrincipalVEK::actManterUsuariosExecute()
{
    if (!UsuarioPrivilegiado())
        return;
    auto janela = TURXfrmAncestral::Cria<TfrmUsuarios>(nullptr, this);
    janela->exec();
}

void TfrmPrincipalVEK::actAlterarSenhaExecute()
{
    if (!UsuarioPrivilegiado())
        return;
    TfrmAlterarSenha janela(-1, this);
    janela.exec();
}

void TfrmPrincipalVEK::EfetuaLogin()
{
    m_loginAceito = false;
    if (vek::sys::execucaoDesenvolvedor()) {
        switch (TLoginRN().LoginAutomatico()) {
        case TLoginRN::Resultado::Aceito:
            m_loginAceito = true;
            return;
        case TLoginRN::Resultado::Invalido:
            return;
        case TLoginRN::Resultado::UsuarioAlterado:
            vek::dialogs::MessageDlg(TLoginRN::MensagemUsuarioAlterado(), vek::dialogs::Tipo::Erro,
                                     vek::dialogs::Ok);
            throw EncerraPrograma(CodigoSaida::InicioRecusado);
        case TLoginRN::Resultado::BaseAlterada:
            vek::dialogs::MessageDlg(TLoginRN::MensagemBaseAlterada(), vek::dialogs::Tipo::Erro, vek::dialogs::Ok);
            throw EncerraPrograma(CodigoSaida::InicioRecusado);
        }
        return;
    }
    TfrmLogin login(this);
    login.exec();
    if (login.Encerramento())
        throw EncerraPrograma(CodigoSaida::InicioRecusado);
    m_loginAceito = login.LoginEfetuado();
}

void TfrmPrincipalVEK::trazParaFrente()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
