// A program in the middle of a compaction, for the start-up tests:
//   compactacao_aux <database>
// Takes the compaction's lock, puts the database in full shutdown as the
// compaction does, prints "DESLIGADO" and waits until it is killed (a
// program that crashes mid-compaction).
#include "core/CompactacaoBase.h"
#include "platform/db/Conexao.h"
#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: compactacao_aux <banco>\n");
        return 2;
    }
    try {
        // FIREBIRD and FIREBIRD_LOCK come from the parent: both processes
        // must share one lock folder.
        const QString banco = QString::fromLocal8Bit(argv[1]);
        TTravaCompactacao trava(banco);
        if (!trava.tenta())
            throw std::runtime_error("trava da compactação ocupada");
        vek::db::ParametrosConexao parametros;
        parametros.banco = banco;
        vek::db::desligaBanco(parametros);
        std::puts("DESLIGADO");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
