// Start-up time of VEKOFFLINE (offscreen), in two halves, each beside its
// own floor measured in the same run:
//   1. process start to the login window shown, beside a baseline program
//      that only creates a Qt window and attaches the same database;
//   2. the login's Confirmar to the main window shown, beside the password
//      check alone (slow on purpose, about 0.3 s), timed inside the same
//      start.
// The programs mark their moments (VEK_BENCH_MARCAS) on the monotonic clock
// this benchmark reads too. Prints the medians and both ratios (goal: each
// at most 1.3).
//   bench_startup [runs]
#include "resources/BancoNovo.h"
#include "platform/db/AmbienteFirebird.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

static double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

static qint64 agoraNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs the program to its end; returns its marks (name -> ns) and the start.
static QHash<QByteArray, qint64> executa(const QString &programa, QProcessEnvironment env, const QString &marcas,
                                         qint64 *inicio)
{
    QFile::remove(marcas);
    env.insert("VEK_BENCH_MARCAS", marcas);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardErrorFile(QProcess::nullDevice());
    *inicio = agoraNs();
    // The program logs in with the built-in account through standard input.
    p.start(programa, {QStringLiteral("--login-stdin")});
    p.write("ZURIDO\nVEKOFFLINE\n");
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s falhou (código %d)\n", qPrintable(programa), p.exitCode());
        std::exit(1);
    }
    QHash<QByteArray, qint64> r;
    QFile f(marcas);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &linha : f.readAll().split('\n')) {
            const QList<QByteArray> partes = linha.split(' ');
            if (partes.size() == 2)
                r.insert(partes[0], partes[1].toLongLong());
        }
    return r;
}

static qint64 marca(const QHash<QByteArray, qint64> &m, const char *nome)
{
    if (!m.contains(nome)) {
        std::fprintf(stderr, "marca ausente: %s\n", nome);
        std::exit(1);
    }
    return m.value(nome);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int execucoes = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    QTemporaryDir pasta;
    // VEK_BENCH_MANTER keeps the folder (database, INI) for profiling by hand.
    pasta.setAutoRemove(!qEnvironmentVariableIsSet("VEK_BENCH_MANTER"));
    if (!pasta.autoRemove())
        std::printf("pasta: %s\n", qPrintable(pasta.path()));
    vek::db::configuraFirebird(pasta.path());
    vek::recursos::criaBanco(pasta.filePath("Dados/VEKOFFLINE.GDB"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VEKOFFLINE_HOME", pasta.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VEK_BENCH_SAIR_AO_EXIBIR", "1");
    env.insert("XDG_RUNTIME_DIR", pasta.path());
    const QString bin = QCoreApplication::applicationDirPath();
    const QString marcas = pasta.filePath("marcas.txt");

    qint64 inicio = 0;
    executa(bin + "/VEKOFFLINE", env, marcas, &inicio); // first start writes the INI and warms caches
    std::vector<double> login, base, principal, senha;
    QHash<QByteArray, std::vector<double>> detalhe; // every mark, from the start (VEK_BENCH_DETALHE)
    for (int i = 0; i < execucoes; ++i) { // interleaved, so drift hits both alike
        auto b = executa(bin + "/bench_startup_base", env, marcas, &inicio);
        base.push_back((marca(b, "janela_exibida") - inicio) / 1e6);
        for (auto it = b.cbegin(); it != b.cend(); ++it)
            detalhe["base " + it.key()].push_back((it.value() - inicio) / 1e6);
        auto p = executa(bin + "/VEKOFFLINE", env, marcas, &inicio);
        for (auto it = p.cbegin(); it != p.cend(); ++it)
            detalhe["prog " + it.key()].push_back((it.value() - inicio) / 1e6);
        login.push_back((marca(p, "login_exibido") - inicio) / 1e6);
        principal.push_back((marca(p, "principal_exibida") - marca(p, "login_confirmado")) / 1e6);
        senha.push_back((marca(p, "senha_fim") - marca(p, "senha_inicio")) / 1e6);
    }
    if (qEnvironmentVariableIsSet("VEK_BENCH_DETALHE")) {
        std::vector<std::pair<double, QByteArray>> linhas;
        for (auto it = detalhe.cbegin(); it != detalhe.cend(); ++it)
            linhas.emplace_back(mediana(it.value()), it.key());
        std::sort(linhas.begin(), linhas.end());
        for (const auto &[ms, nome] : linhas)
            std::printf("  %8.1f ms  %s\n", ms, nome.constData());
    }
    const double l = mediana(login), b = mediana(base), pr = mediana(principal), s = mediana(senha);
    std::printf("execuções: %d\n", execucoes);
    std::printf("1. início até a janela de login: %7.1f ms   piso (janela + conexão): %7.1f ms   razão %.2f "
                "(meta: até 1,30)\n",
                l, b, l / b);
    std::printf("2. login confirmado até a janela principal: %7.1f ms   piso (verificação da senha): %7.1f ms   "
                "razão %.2f (meta: até 1,30)\n",
                pr, s, pr / s);
    return 0;
}
