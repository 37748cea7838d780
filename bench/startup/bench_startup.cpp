// Start-up time of VEKOFFLINE (process start to main window shown, offscreen,
// the login included: its password check is slow on purpose, about 0.3 s)
// beside a baseline that only creates a Qt window and attaches the same
// database. Prints both medians and their ratio (goal: at most 1.3).
//   bench_startup [runs]
#include "resources/BancoNovo.h"
#include "platform/db/AmbienteFirebird.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

static double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

static double executa(const QString &programa, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    // The program logs in with the built-in account through standard input.
    p.start(programa, {QStringLiteral("--login-stdin")});
    p.write("ZURIDO\nVEKOFFLINE\n");
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s falhou (código %d)\n", qPrintable(programa), p.exitCode());
        std::exit(1);
    }
    return t.nsecsElapsed() / 1e6;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int execucoes = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QTemporaryDir pasta;
    vek::db::configuraFirebird(pasta.path());
    vek::recursos::criaBanco(pasta.filePath("Dados/VEKOFFLINE.GDB"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VEKOFFLINE_HOME", pasta.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VEK_BENCH_SAIR_AO_EXIBIR", "1");
    env.insert("XDG_RUNTIME_DIR", pasta.path());
    const QString bin = QCoreApplication::applicationDirPath();

    executa(bin + "/VEKOFFLINE", env); // first start writes the INI and warms caches
    std::vector<double> programa, base;
    for (int i = 0; i < execucoes; ++i) { // interleaved, so drift hits both alike
        base.push_back(executa(bin + "/bench_startup_base", env));
        programa.push_back(executa(bin + "/VEKOFFLINE", env));
    }
    const double p = mediana(programa), b = mediana(base);
    std::printf("execuções: %d\n", execucoes);
    std::printf("base (janela + conexão): %.1f ms\n", b);
    std::printf("VEKOFFLINE:              %.1f ms\n", p);
    std::printf("razão: %.2f (meta: até 1,30)\n", p / b);
    return 0;
}
