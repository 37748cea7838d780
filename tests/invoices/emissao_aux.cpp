// A terminal issuing invoices one after another, as the press of "Emitir"
// does (TFluxoEmissaoNota on the window's stand-in, the copies not printed),
// on the database of the program folder VEKOFFLINE_HOME names (a test's):
//   emissao_aux <emitter>
// Prints "PRONTO" once attached, then the number of each invoice issued.
// Exit 0 when the emitter's numbers ran out, 1 on an error (printed to
// stderr). A test kills it at random moments of its issues, as a power cut
// would.
#include "JanelaTeste.h"
#include "platform/db/Consulta.h"
#include <QCoreApplication>
#include <cstdio>

using namespace testes;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: emissao_aux <emitente>\n");
        return 2;
    }
    try {
        // FIREBIRD and FIREBIRD_LOCK come from the parent: both processes
        // must share one lock folder.
        RelogioFixo relogio{kAgora};
        vek::dialogs::DialogosRoteirizados roteiro;
        ModulosNotas m;
        m.emi = QString::fromLocal8Bit(argv[1]);
        m.dm.SetCodEmitenteAtual(m.emi);
        m.nf.AbreNotasEmitente();
        std::puts("PRONTO");
        std::fflush(stdout);
        for (;;) {
            JanelaTeste j(m);
            j.novaNota(2);
            TFluxoEmissaoNota f(j);
            f.DefineVersaoMaisNova([] { return false; });
            roteiro.responde(vek::dialogs::Nao); // the copies are not printed
            const TFluxoEmissaoNota::Resultado r = f.Emite();
            if (r == TFluxoEmissaoNota::Resultado::ApenasSalva)
                return 0;
            if (r != TFluxoEmissaoNota::Resultado::Emitida) {
                std::fprintf(stderr, "emissão terminou em %d\n", int(r));
                return 1;
            }
            ConsultaPrincipal q(m.dm, QStringLiteral("SELECT NUMERO_NOTA FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL = :SQ"));
            q.define(QStringLiteral("SQ"), j.est.SQNotaAtual);
            q.executa();
            std::printf("%s\n", q.proxima() ? qPrintable(q.valor(0).texto()) : "?");
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
