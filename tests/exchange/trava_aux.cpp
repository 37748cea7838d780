// Another terminal in the middle of a transmission run, for the lock tests:
//   trava_aux <database> <emitter>
// Attaches, takes the emitter's transmission lock, prints "TRAVADO" and
// waits until it is killed (a terminal that crashes mid-run).
#include "exchange/TravaTransmissao.h"
#include "platform/db/Conexao.h"
#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "uso: trava_aux <banco> <emitente>\n");
        return 2;
    }
    try {
        // FIREBIRD and FIREBIRD_LOCK come from the parent: both processes
        // must share one lock folder.
        vek::db::ParametrosConexao parametros;
        parametros.banco = QString::fromLocal8Bit(argv[1]);
        auto conexao = vek::db::Conexao::abre(parametros);
        TravaTransmissao trava(*conexao, QString::fromLocal8Bit(argv[2]), 0);
        if (!trava.Obtida())
            throw std::runtime_error("trava ocupada");
        std::puts("TRAVADO");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
