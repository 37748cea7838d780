#include "Inicializacao.h"
#include "core/ui/VEKProgressoAtualizacao.h"
#include "LigacoesPrograma.h"
#include "MenusPrincipal.h"
#include "PreparoTexto.h"
#include "ModulosPrograma.h"
#include "core/EncerraPrograma.h"
#include "core/Localidade.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKdmParamentros.h"
#include "core/VEKdmUsuarios.h"
#include "core/ui/VEKLogin.h"
#include "core/VEKdmSembrio.h"
#include "core/ui/VEKSembrio.h"
#include "platform/inscricao/InscricaoEstadual.h"
#include "core/VersaoBase.h"
#include "core/ui/VEKPrincipal.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/InstanciaUnica.h"
#include "platform/system/MarcasTempo.h"
#include "platform/system/SinaisEncerramento.h"
#include <QApplication>
#include <QTimer>
#include <memory>

using namespace vek;

namespace {

// The modules of one run, destroyed in the reverse order of their creation.
struct Modulos {
    std::unique_ptr<TdmParamentros> parametros;
    std::unique_ptr<TdmPrincipal> principal;
    std::unique_ptr<TdmUsuarios> usuarios;
    std::unique_ptr<TfrmPrincipalVEK> janela;
    std::unique_ptr<TdmSembrio> sembrio;
    std::unique_ptr<ModulosPrograma> cadastros;
    ~Modulos()
    {
        cadastros.reset();
        defineDmSembrio(nullptr);
        sembrio.reset();
        janela.reset();
        defineDmUsuarios(nullptr);
        usuarios.reset();
        defineDmPrincipal(nullptr);
        principal.reset();
        defineDmParamentros(nullptr);
        parametros.reset();
    }
};

// SIGTERM / SIGINT / SIGHUP (kill, logout, shutdown, a closed terminal) end
// the run at a safe point: every event loop (a dialog's too) ends, the code
// that was running finishes its unit of work, and the modules close the
// database on the way out.
// The signal whose request this run has logged (0: none yet).
int g_sinalRegistrado = 0;

void registraEncerramento(int sinal)
{
    if (sinal == 0 || g_sinalRegistrado != 0)
        return;
    g_sinalRegistrado = sinal;
    vek::log::info(QStringLiteral("Encerramento pedido pelo sinal %1.").arg(sinal));
}

void ouveSinaisEncerramento()
{
    g_sinalRegistrado = 0;
    sys::encerraLacosAoReceberSinal();
    static bool registrado = false;
    if (registrado)
        return;
    registrado = true;
    QObject::connect(&sys::AvisoEncerramento::instancia(), &sys::AvisoEncerramento::pedido, qApp,
                     [](int sinal) { registraEncerramento(sinal); });
}

// A run that ends on a stop request says so in the log even when the
// request came while no event loop ran (the modules still exist here).
struct RegistroEncerramento {
    ~RegistroEncerramento() { registraEncerramento(sys::sinalEncerramento()); }
};

// For the start's checks: a stop request, logged once.
bool encerramentoPedidoRegistrado()
{
    if (!sys::encerramentoPedido())
        return false;
    registraEncerramento(sys::sinalEncerramento());
    return true;
}

} // namespace

int executaPrograma(QApplication &app)
{
    // Before anything opens the database: the engine then leaves the stop
    // signals to the program.
    sys::marcaTempo("p_exec");
    ouveSinaisEncerramento();
    configuraLocalidade();
    sys::marcaTempo("p_localidade");
    QApplication::setApplicationName(QStringLiteral("VEKOFFLINE"));
    dialogs::defineTituloAplicacao(QStringLiteral("VEKOFFLINE"));

    sys::InstanciaUnica instancia;
    if (encerramentoPedidoRegistrado())
        return CodigoSaida::Normal;
    if (!instancia.adquire()) {
        dialogs::MessageBox(QStringLiteral("ESTE PROGRAMA JÁ ESTÁ EM EXECUÇÃO!"), QString(), dialogs::Ok);
        sys::InstanciaUnica::pedeAtivacao();
        return CodigoSaida::Normal;
    }

    dialogs::defineTituloAplicacao(QStringLiteral("Nota Fiscal Tessira"));
    // Scripts log in through standard input, never through the command line.
    if (app.arguments().contains(QStringLiteral("--login-stdin")))
        TfrmLogin::LeLoginRoteirizadoEntradaPadrao();
    // Moments of the start for the start-up benchmark (VEK_BENCH_DETALHE).
    sys::marcaTempo("p_instancia");
    // Without the registration check every registration typed is refused;
    // the program still starts (the message says so).
    inscricao::carregaBibliotecaInscricao();
    sys::marcaTempo("p_inscricao");
    InstalaAjudaCampos();
    sys::marcaTempo("p_ajuda");
    Modulos m;
    RegistroEncerramento registroEncerramento;
    try {
        m.parametros = std::make_unique<TdmParamentros>();
        defineDmParamentros(m.parametros.get());
        sys::marcaTempo("p_dmparam");
        // While the engine attaches: the fonts, then the modules and windows
        // of the login, none of which reads the database before the login.
        m.principal = std::make_unique<TdmPrincipal>([&m](TdmPrincipal &dm) {
            preparaTexto(QApplication::font());
            m.usuarios = std::make_unique<TdmUsuarios>(&dm);
            defineDmUsuarios(m.usuarios.get());
            sys::marcaTempo("p_dmusuarios");
            m.janela = std::make_unique<TfrmPrincipalVEK>(dm, nullptr, TfrmPrincipalVEK::Montagem::AposLogin);
            m.janela->PreparaLogin();
            sys::marcaTempo("p_janela");
        });
        defineDmPrincipal(m.principal.get());
        sys::marcaTempo("p_dmprincipal");
        m.janela->EfetuaLogin();
        m.sembrio = std::make_unique<TdmSembrio>(*m.principal);
        defineDmSembrio(m.sembrio.get());
        m.cadastros = std::make_unique<ModulosPrograma>(*m.principal);
        LigaMenusPrincipal(*m.janela);
    } catch (const EncerraPrograma &fim) {
        return fim.codigo();
    } catch (const LigacoesIncompletas &e) {
        // A program put together without one of its connections would show
        // features that do nothing: it does not start.
        VEK_LOG_ERRO("{6F3C2A9E-4B71-4D08-9E5A-C1D7B82F3A40}", e);
        dialogs::MessageDlg(QStringLiteral("O programa está incompleto e não pode ser iniciado (%1).\nContate o suporte da URX.")
                                .arg(e.vazias.join(QStringLiteral(", "))),
                            dialogs::Tipo::Erro, dialogs::Ok);
        return CodigoSaida::InicioRecusado;
    }
    // A stop asked during the start: the modules close what they opened.
    if (encerramentoPedidoRegistrado())
        return CodigoSaida::Normal;

    if (!m.janela->LoginAceito())
        return CodigoSaida::Normal;
    try {
        // The first show checks the database's version before anything else.
        VerificaVersaoBase(*m.principal, [] {
            TfrmProgressoAtualizacao janela;
            janela.exec();
            return janela.Sucesso();
        });
    } catch (const EncerraPrograma &fim) {
        return fim.codigo();
    }
    if (encerramentoPedidoRegistrado())
        return CodigoSaida::Normal;

    // The menu, the labels and the status bar: only a program that goes on
    // to its window builds them, and the login came up without waiting for
    // them.
    m.janela->MontaInterface();
    QObject::connect(&instancia, &sys::InstanciaUnica::ativacaoPedida, m.janela.get(),
                     &TfrmPrincipalVEK::trazParaFrente);
    m.janela->showMaximized();
    // The gates of the first show run once the loop runs, so that their end
    // of the program reaches it.
    QTimer::singleShot(0, m.janela.get(), [&m] { m.janela->PrimeiraExibicao(); });
    // Start-up benchmark: end as soon as the first window is on screen.
    QTimer::singleShot(0, &app, [] { sys::marcaTempo("principal_exibida"); });
    if (qEnvironmentVariableIsSet("VEK_BENCH_SAIR_AO_EXIBIR"))
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    // A signal that came since the last look: exec() would forget it.
    if (!sys::encerramentoPedido())
        app.exec();
    return CodigoSaida::Normal;
}
