// A second program claiming numbers from the same database file, or a
// terminal claiming through a server (host/port:path; the password comes from
// VEKOFFLINE_SENHA_BANCO):
//   reserva_aux <database> <emitter> <count> [espera]
// Attaches, prints "PRONTO", waits for one line on its input (so that several
// claimers start together), then claims up to <count> numbers, fewer when the
// emitter has no free number left, printing "<number> <series> <token>" per claim. Exit 0 when done, 1 on
// an error (printed to stderr). With "espera" it prints "FEITO" after the
// claims and stays attached until its input ends (a test kills it there, as a
// terminal dying half-way through an issue).
#include "core/SenhaBanco.h"
#include "invoices/ReservaNumero.h"
#include "platform/db/Conexao.h"
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "uso: reserva_aux <banco> <emitente> <quantidade>\n");
        return 2;
    }
    try {
        // FIREBIRD and FIREBIRD_LOCK come from the parent: both processes
        // must share one lock folder.
        vek::db::ParametrosConexao parametros;
        parametros.banco = QString::fromLocal8Bit(argv[1]);
        if (parametros.banco.contains(u':'))
            parametros.senha = senhaAdministradorBanco();
        auto conexao = vek::db::Conexao::abre(parametros);
        const QString emitente = QString::fromLocal8Bit(argv[2]);
        // A claim for no emitter loads the statement's metadata before the start.
        vek::sequencia::reservaNumero(*conexao, QString(), vek::sequencia::sorteiaToken());
        std::puts("PRONTO");
        std::fflush(stdout);
        std::string linha;
        std::getline(std::cin, linha);
        for (int i = std::atoi(argv[3]); i > 0; --i) {
            const auto r = vek::sequencia::reservaNumero(*conexao, emitente, vek::sequencia::sorteiaToken());
            if (!r.valido())
                break;
            std::printf("%s %s %lld\n", qPrintable(r.numero), qPrintable(r.serie), static_cast<long long>(r.token));
            std::fflush(stdout);
        }
        std::fflush(stdout);
        if (argc > 4 && std::string(argv[4]) == "espera") {
            std::puts("FEITO");
            std::fflush(stdout);
            while (std::getline(std::cin, linha)) {
            }
        }
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
