// The updater Quorvel: refreshes, in the database of the program named on
// its command line, the news, the field-help texts or the good-payer index
// that the department's services publish. Started by the main program,
// detached; shows no window (see ExecucaoQuorvel.h for arguments and exit
// codes).
#include "ExecucaoQuorvel.h"
#include "log/ConfigApp.h"
#include "log/Log.h"
#include "platform/system/PastaPrograma.h"

#include "platform/system/SinaisEncerramento.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Atualiza Mensagens"));
    auto config = TConfigApp::criaAtualizador();
    vek::log::instala(config.get());
    // SIGTERM, SIGINT or SIGHUP (the session ending, a service manager)
    // becomes an event: the run ends between two steps, or while a library
    // call waits for its answer, with its connection closed and its closing
    // line written.
    QObject::connect(&vek::sys::AvisoEncerramento::instancia(), &vek::sys::AvisoEncerramento::pedido, &app,
                     [](int sinal) { vek::quorvel::interrompeQuorvel(sinal); });
    QStringList argumentos = QCoreApplication::arguments();
    argumentos.removeFirst();
    return vek::quorvel::executaQuorvel(argumentos, vek::sys::pastaPrograma());
}
