// Helper process for test_system.
//   instancia_unica_aux instancia <ms>  tries the single-instance lock: prints
//       "primeira" and waits up to <ms> for an activation ("ativada", exit 0;
//       none: exit 1), or prints "segunda" and asks the first one to come to
//       the front ("ativacao pedida" / "ativacao falhou").
//   instancia_unica_aux sinal <modo>    installs the stop-signal handlers,
//       prints "pronto" and runs its event loop for up to 20 s. Modes:
//       "laco" ends the loop on a stop signal and prints "encerrado <signal>"
//       (exit 128 + signal); "laco-dialogo" does so from inside a nested
//       loop (a modal dialog's) and also prints "dialogo terminou";
//       "padrao" installs the handlers without handling the request, so the
//       signal ends the process as by default.
//   instancia_unica_aux depurador       forks a child that asks its parent to
//       trace it and prints what the child saw: "depurado <0|1> <0|1>"
//       (sobDepurador, execucaoDesenvolvedor) or "sem-ptrace".
#include "platform/system/ExecucaoDesenvolvedor.h"
#include "platform/system/InstanciaUnica.h"
#include "platform/system/SinaisEncerramento.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void linha(const char *texto)
{
    std::printf("%s\n", texto);
    std::fflush(stdout);
}

int depurador()
{
    int canal[2];
    if (pipe(canal) != 0)
        return 2;
    const pid_t filho = fork();
    if (filho < 0)
        return 2;
    if (filho == 0) {
        close(canal[0]);
        char saida[32];
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            std::strcpy(saida, "sem-ptrace");
        } else {
            std::snprintf(saida, sizeof saida, "depurado %d %d", vek::sys::sobDepurador() ? 1 : 0,
                          vek::sys::execucaoDesenvolvedor() ? 1 : 0);
        }
        (void)!write(canal[1], saida, std::strlen(saida));
        _exit(0);
    }
    close(canal[1]);
    char buf[64] = {};
    ssize_t n = 0;
    ssize_t lido;
    while ((lido = read(canal[0], buf + n, sizeof buf - 1 - n)) > 0)
        n += lido;
    int estado = 0;
    waitpid(filho, &estado, 0);
    linha(buf);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Before any Qt object exists, so the process is single-threaded at fork.
    if (argc >= 2 && std::strcmp(argv[1], "depurador") == 0)
        return depurador();

    if (argc >= 3 && std::strcmp(argv[1], "sinal") == 0) {
        const bool padrao = std::strcmp(argv[2], "padrao") == 0;
        const bool dialogo = std::strcmp(argv[2], "laco-dialogo") == 0;
        if (padrao)
            vek::sys::instalaSinaisEncerramento();
        else
            vek::sys::atendeSinaisEncerramento();
        QCoreApplication app(argc, argv);
        if (!padrao)
            vek::sys::encerraLacosAoReceberSinal();
        QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(1); });
        if (dialogo) {
            QTimer::singleShot(0, &app, [] {
                QEventLoop dialogoModal; // as QDialog::exec runs one
                linha("pronto");
                dialogoModal.exec();
                linha("dialogo terminou");
                // Loops started after the request return at once.
                QEventLoop outro;
                QTimer::singleShot(20000, &outro, [&outro] { outro.exit(1); });
                if (outro.exec() != 0)
                    linha("outro laco retornou");
            });
        } else {
            linha("pronto");
        }
        const int codigo = app.exec();
        std::printf("encerrado %d\n", vek::sys::sinalEncerramento());
        std::fflush(stdout);
        return codigo;
    }

    QCoreApplication app(argc, argv);
    if (argc < 3 || std::strcmp(argv[1], "instancia") != 0)
        return 2;
    const int espera = std::atoi(argv[2]);

    vek::sys::InstanciaUnica instancia;
    if (!instancia.adquire()) {
        linha("segunda");
        linha(vek::sys::InstanciaUnica::pedeAtivacao() ? "ativacao pedida" : "ativacao falhou");
        return 0;
    }
    linha("primeira");
    QObject::connect(&instancia, &vek::sys::InstanciaUnica::ativacaoPedida, &app, [&app] {
        linha("ativada");
        app.exit(0); // the answer is already on its way to the asking process
    });
    QTimer::singleShot(espera, &app, [&app] { app.exit(1); });
    return app.exec();
}
