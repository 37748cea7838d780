// The updater Quorvel: refreshes, in the database of the program named on
// its command line, the news, the field-help texts or the good-payer index
// that the department's services publish. Started by the main program,
// detached; shows no window (see ExecucaoQuorvel.h for arguments and exit
// codes).
#include "ExecucaoQuorvel.h"
#include "log/ConfigApp.h"
#include "log/Log.h"
#include "platform/system/PastaPrograma.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_sinal[2] = {-1, -1};

void aoTermino(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_sinal[1], &c, 1);
}

// SIGTERM (the session ending, a service manager) is turned into an event:
// the run ends between two steps, or while a library call waits for its
// answer, with its connection closed and its closing line written.
void instalaTermino(QObject *dono)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_sinal) != 0)
        return;
    auto *notificador = new QSocketNotifier(g_sinal[0], QSocketNotifier::Read, dono);
    QObject::connect(notificador, &QSocketNotifier::activated, [] { vek::quorvel::interrompeQuorvel(); });
    struct sigaction acao = {};
    acao.sa_handler = aoTermino;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &acao, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Atualiza Mensagens"));
    auto config = TConfigApp::criaAtualizador();
    vek::log::instala(config.get());
    instalaTermino(&app);
    QStringList argumentos = QCoreApplication::arguments();
    argumentos.removeFirst();
    return vek::quorvel::executaQuorvel(argumentos, vek::sys::pastaPrograma());
}
