// Number claiming: claims per second and duplicates for 1, 4 and 8 claimers
// (threads, each with its own attachment) on one embedded database, beside a
// baseline measured in the same run: one bare UPDATE ... RETURNING per claim
// on the same table (each claimer updating numbers it already knows, so no
// contention), committed like the claim. The claim's random wait is zero.
// Then the single claimer on databases already holding 1,000, 10,000 and
// 100,000 invoices of the emitter (all their numbers used), where the
// claim's look-ups must stay logarithmic. Goal: no duplicate ever; the claim
// at least half the baseline's rate. Not a test: it prints, it asserts
// nothing but the duplicates (exit 1).
// Each figure is the median of a few measures (base and claim interleaved);
// the duplicates column also counts numbers lost or left free.
// Then terminals as separate processes: 1, 4 and 8 processes claiming at once
// on one database file (embedded, one lock folder) and through a local
// server. Goal there: no duplicate, the processes together at least three
// quarters of the claims per second of one process alone, and no single
// claim taking more than a second.
//   bench_claim [claims per measure [measures [processos]]]   ("processos": those rows only)
//   bench_claim --processo <database> <emitter>   (one claiming process)
#include "core/VEKDatamodulePrincipal.h"
#include "invoices/ReservaNumero.h"
#include "invoices/VEKdmSequenciaNumerica.h"
#include "platform/db/AmbienteFirebird.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"
#include "resources/BancoNovo.h"
#include "tests/rede/ServidorRede.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <latch>
#include <thread>
#include <vector>

using namespace vek;

namespace {

std::unique_ptr<db::Conexao> abre(const QString &banco)
{
    db::ParametrosConexao p;
    p.banco = banco;
    p.senha = qEnvironmentVariable("VEKOFFLINE_SENHA_BANCO"); // through a server
    return db::Conexao::abre(p);
}

void executa(db::Conexao &c, const QString &sql)
{
    auto t = c.iniciaTransacao();
    c.executaDireto(sql, *t);
    t->commit();
}

// Numbers primeiro..ultimo of an emitter, all in one status; with invoices
// carrying them when asked.
void preenche(db::Conexao &c, const QString &emitente, int primeiro, int ultimo, int status, bool comNotas)
{
    executa(c, QStringLiteral(
                   "EXECUTE BLOCK AS DECLARE I INTEGER = %1; BEGIN WHILE (I <= %2) DO BEGIN "
                   "INSERT INTO SEQUENCIA_NUMERICA (NUMERO_NOTA, SERIE_NOTA, COD_EMITENTE, VERSAO, COD_STATUS, "
                   "DATA_SOLICITACAO, DATA_ALTERACAO, SEQUENCIA_NUMERICA_GUID) VALUES (LPAD(:I, 9, '0'), '1', '%3', "
                   "'1.04.01', %4, CURRENT_DATE, CURRENT_DATE, '1001'); %5 I = I + 1; END END")
                   .arg(primeiro)
                   .arg(ultimo)
                   .arg(emitente)
                   .arg(status)
                   .arg(comNotas ? QStringLiteral("INSERT INTO NOTA_FISCAL (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, "
                                                  "COD_EMITENTE, COD_STATUS, DATA_EMISSAO) VALUES ('%1-' || :I, "
                                                  "LPAD(:I, 9, '0'), '1', '%1', 5, CURRENT_DATE);")
                                           .arg(emitente)
                                 : QString()));
}

// Page fetches of this attachment so far (the engine's own count: what a
// claim reads does not depend on the machine's speed).
qint64 leituras(db::Conexao &c)
{
    auto t = c.iniciaTransacao();
    db::Consulta q(*t, "SELECT IO.MON$PAGE_FETCHES FROM MON$IO_STATS IO JOIN MON$ATTACHMENTS A "
                       "ON A.MON$STAT_ID = IO.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    q.executa();
    return q.proxima() ? q.valor(0).inteiro() : 0;
}

struct Medida {
    double porSegundo = 0;
    double paginas = 0; // page fetches per claim
    int duplicados = 0;
    int maxTentativas = 0;
    int obtidos = 0;
    int erros = 0;
};

// `reservadores` threads claim until the emitter has nothing free.
Medida mede(const QString &banco, const QString &emitente, int reservadores)
{
    std::vector<std::vector<QString>> numeros(reservadores);
    std::vector<int> tentativas(reservadores, 0);
    std::vector<qint64> paginas(reservadores, 0);
    std::atomic<int> falhas{0};
    std::latch pronto(reservadores + 1), largada(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < reservadores; ++i)
        threads.emplace_back([&, i] {
            auto c = abre(banco);
            sequencia::reservaNumero(*c, QStringLiteral("-"), -2); // loads the metadata
            const qint64 antes = leituras(*c);
            pronto.count_down();
            largada.wait();
            try {
                for (;;) {
                    const auto r = sequencia::reservaNumero(*c, emitente, sequencia::sorteiaToken());
                    if (!r.valido())
                        break;
                    numeros[i].push_back(r.numero);
                    tentativas[i] = std::max(tentativas[i], r.tentativas);
                }
                paginas[i] = leituras(*c) - antes;
            } catch (const std::exception &e) {
                std::fprintf(stderr, "erro: %s\n", e.what());
                ++falhas;
            }
        });
    pronto.arrive_and_wait();
    QElapsedTimer cron;
    cron.start();
    largada.count_down();
    for (auto &t : threads)
        t.join();
    const double s = cron.nsecsElapsed() / 1e9;
    Medida m;
    QHash<QString, int> vezes;
    for (const auto &lista : numeros)
        for (const QString &n : lista) {
            ++m.obtidos;
            if (++vezes[n] == 2)
                ++m.duplicados;
        }
    m.porSegundo = m.obtidos / s;
    m.maxTentativas = *std::max_element(tentativas.begin(), tentativas.end());
    m.erros = falhas;
    for (qint64 p : paginas)
        m.paginas += p;
    m.paginas /= std::max(1, m.obtidos);
    return m;
}

// The baseline: each thread updates its own share of the emitter's numbers by
// key, one UPDATE ... RETURNING and one commit per number.
Medida medeBase(const QString &banco, const QString &emitente, int reservadores, int total)
{
    std::latch pronto(reservadores + 1), largada(1);
    std::atomic<int> obtidos{0};
    std::atomic<qint64> paginas{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < reservadores; ++i)
        threads.emplace_back([&, i] {
            auto c = abre(banco);
            {
                auto t = c->iniciaTransacao();
                db::Consulta q(*t, "SELECT 1 FROM SEQUENCIA_NUMERICA WHERE NUMERO_NOTA = '-'");
                q.executa();
            }
            const qint64 antes = leituras(*c);
            pronto.count_down();
            largada.wait();
            for (int n = 1 + i; n <= total; n += reservadores) {
                auto t = c->iniciaTransacao();
                {
                    db::Consulta q(*t, "UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = :COD_STATUS "
                                       "WHERE COD_EMITENTE = :COD_EMITENTE AND NUMERO_NOTA = :NUMERO_NOTA "
                                       "AND SERIE_NOTA = '1' RETURNING NUMERO_NOTA");
                    q.define("COD_STATUS", sequencia::sorteiaToken())
                        .define("COD_EMITENTE", emitente)
                        .define("NUMERO_NOTA", QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0')));
                    q.executa();
                    if (q.proxima() && !q.valor(0).ehNulo())
                        ++obtidos;
                }
                t->commit();
            }
            paginas += leituras(*c) - antes;
        });
    pronto.arrive_and_wait();
    QElapsedTimer cron;
    cron.start();
    largada.count_down();
    for (auto &t : threads)
        t.join();
    Medida m;
    m.obtidos = obtidos;
    m.paginas = double(paginas) / std::max(1, m.obtidos);
    m.porSegundo = obtidos / (cron.nsecsElapsed() / 1e9);
    return m;
}

// The program's own claim (TdmSequenciaNumerica::ReservaProximoNumero on the
// main data module, with its log line), wait zero, until nothing is free.
Medida medePrograma(const QString &pastaPrograma, const QString &emitente)
{
    qputenv("VEKOFFLINE_HOME", QFile::encodeName(pastaPrograma));
    dialogs::DialogosRoteirizados roteiro;
    TdmPrincipal dm;
    defineDmPrincipal(&dm);
    dm.SetCodEmitenteAtual(emitente);
    TdmSequenciaNumerica seq(&dm);
    seq.DefineEspera([](int) {});
    QHash<QString, int> vezes;
    Medida m;
    QElapsedTimer cron;
    cron.start();
    for (;;) {
        QString n;
        seq.ReservaProximoNumero(n);
        if (n.isEmpty())
            break;
        ++m.obtidos;
        if (++vezes[n] == 2)
            ++m.duplicados;
    }
    m.porSegundo = m.obtidos / (cron.nsecsElapsed() / 1e9);
    defineDmPrincipal(nullptr);
    return m;
}

// Rows of the emitter still free or holding no claim (lost numbers).
int restantes(db::Conexao &c, const QString &emitente)
{
    auto t = c.iniciaTransacao();
    db::Consulta q(*t, "SELECT COUNT(*) FROM SEQUENCIA_NUMERICA WHERE COD_EMITENTE = :E AND COD_STATUS >= 0");
    q.define("E", emitente);
    q.executa();
    q.proxima();
    return int(q.valor(0).inteiro());
}

// One claiming process: attaches, says "PRONTO", waits for a line, claims
// until nothing is free, then prints its numbers and, last, "FIM <claims>
// <longest claim in microseconds>".
int processo(const QString &banco, const QString &emitente)
{
    auto c = abre(banco);
    sequencia::reservaNumero(*c, QStringLiteral("-"), -2); // loads the metadata
    std::puts("PRONTO");
    std::fflush(stdout);
    char linha[16];
    if (!std::fgets(linha, sizeof linha, stdin))
        return 1;
    QStringList numeros;
    qint64 maior = 0;
    QElapsedTimer cron;
    try {
        for (;;) {
            cron.start();
            const auto r = sequencia::reservaNumero(*c, emitente, sequencia::sorteiaToken());
            maior = std::max(maior, cron.nsecsElapsed() / 1000);
            if (!r.valido())
                break;
            numeros << r.numero;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "erro: %s\n", e.what());
        return 1;
    }
    for (const QString &n : numeros)
        std::printf("%s\n", qPrintable(n));
    std::printf("FIM %lld %lld\n", static_cast<long long>(numeros.size()), static_cast<long long>(maior));
    return 0;
}

struct MedidaProcessos {
    double porSegundo = 0;
    int obtidos = 0;
    int duplicados = 0; // also numbers lost or left free, and failed processes
    double maiorMs = 0; // longest single claim
};

// `processos` processes claim the emitter's numbers until none is free.
MedidaProcessos medeProcessos(const QString &banco, const QString &emitente, int processos, int total,
                              db::Conexao &verifica)
{
    std::vector<std::unique_ptr<QProcess>> ps;
    MedidaProcessos m;
    for (int i = 0; i < processos; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--processo"), banco, emitente});
        ps.push_back(std::move(p));
    }
    for (auto &p : ps) {
        while (!p->canReadLine())
            if (!p->waitForReadyRead(60000)) {
                ++m.duplicados;
                return m;
            }
        p->readLine();
    }
    QElapsedTimer cron;
    cron.start();
    for (auto &p : ps) {
        p->write("\n");
        p->closeWriteChannel();
    }
    QSet<QString> vistos;
    qint64 maior = 0;
    for (auto &p : ps) {
        if (!p->waitForFinished(600000) || p->exitCode() != 0) {
            ++m.duplicados;
            continue;
        }
        for (const QByteArray &l : p->readAllStandardOutput().split('\n')) {
            if (l.startsWith("FIM ")) {
                maior = std::max(maior, l.split(' ').value(2).toLongLong());
            } else if (!l.isEmpty()) {
                ++m.obtidos;
                const QString n = QString::fromLatin1(l);
                if (vistos.contains(n))
                    ++m.duplicados;
                vistos.insert(n);
            }
        }
    }
    const double s = cron.nsecsElapsed() / 1e9;
    m.porSegundo = m.obtidos / s;
    m.maiorMs = maior / 1000.0;
    m.duplicados += restantes(verifica, emitente) + (total - m.obtidos);
    return m;
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 3 && QByteArray(argv[1]) == "--processo") {
        // the parent's engine configuration comes through FIREBIRD / FIREBIRD_LOCK
        return processo(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    const int total = argc > 1 ? std::max(100, atoi(argv[1])) : 2000;
    const int repeticoes = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QTemporaryDir raiz;
    db::configuraFirebird(raiz.path());
    int duplicados = 0;
    const bool soProcessos = argc > 3 && QByteArray(argv[3]) == "processos";

    std::printf("Reserva de números: %d reservas por medida, mediana de %d medidas, banco embutido, "
                "espera aleatória zerada\n\n",
                total, repeticoes);
    if (!soProcessos) {
        const QString pasta = raiz.filePath("concorrencia");
        const QString banco = QDir(pasta).filePath("Dados/VEKOFFLINE.GDB");
        vek::recursos::criaBanco(banco);
        auto c = abre(banco);
        std::printf("%-12s %12s %12s %7s %11s %11s\n", "reservadores", "reservas/s", "base/s", "razão", "duplicados",
                    "tentativas");
        for (int k : {1, 4, 8}) {
            std::vector<double> taxas, bases;
            int dup = 0, tentativas = 0;
            for (int r = 0; r < repeticoes; ++r) {
                const QString emi = QStringLiteral("R%1-%2").arg(k).arg(r), base = QStringLiteral("B%1-%2").arg(k).arg(r);
                preenche(*c, emi, 1, total, 1, false);
                preenche(*c, base, 1, total, 1, false);
                bases.push_back(medeBase(banco, base, k, total).porSegundo);
                const Medida m = mede(banco, emi, k);
                taxas.push_back(m.porSegundo);
                dup += m.duplicados + m.erros + restantes(*c, emi) + (total - m.obtidos);
                tentativas = std::max(tentativas, m.maxTentativas);
            }
            std::printf("%-12d %12.0f %12.0f %7.2f %11d %11d\n", k, mediana(taxas), mediana(bases),
                        mediana(taxas) / mediana(bases), dup, tentativas);
            duplicados += dup;
        }
        const QString emi = QStringLiteral("P1");
        preenche(*c, emi, 1, total, 1, false);
        c.reset();
        const Medida p = medePrograma(pasta, emi);
        std::printf("%-12s %12.0f %12s %7s %11d\n", "1 (programa)", p.porSegundo, "", "", p.duplicados);
        duplicados += p.duplicados;
    }

    if (!soProcessos)
        std::printf("\n%-17s %12s %12s %7s %11s %17s\n", "notas do emitente", "reservas/s", "base/s", "razão",
                "duplicados", "páginas/reserva");
    for (int notas : {1000, 10000, 100000}) {
        if (soProcessos)
            break;
        const QString banco = raiz.filePath(QStringLiteral("notas%1/Dados/VEKOFFLINE.GDB").arg(notas));
        vek::recursos::criaBanco(banco);
        auto c = abre(banco);
        const QString emi = QStringLiteral("E");
        preenche(*c, emi, 1, notas, 5, true); // used and transmitted
        std::vector<double> taxas, bases, paginas, paginasBase;
        int dup = 0;
        for (int r = 0; r < repeticoes; ++r) {
            // the free numbers after the used ones
            preenche(*c, emi, notas + 1 + r * total, notas + (r + 1) * total, 1, false);
            const QString base = QStringLiteral("B%1").arg(r);
            preenche(*c, base, 1, total, 1, false);
            const Medida b = medeBase(banco, base, 1, total);
            const Medida m = mede(banco, emi, 1);
            taxas.push_back(m.porSegundo);
            bases.push_back(b.porSegundo);
            paginas.push_back(m.paginas);
            paginasBase.push_back(b.paginas);
            dup += m.duplicados + m.erros + (restantes(*c, emi) - notas) + (total - m.obtidos);
        }
        std::printf("%-17d %12.0f %12.0f %7.2f %11d %8.1f (base %.1f)\n", notas, mediana(taxas), mediana(bases),
                    mediana(taxas) / mediana(bases), dup, mediana(paginas), mediana(paginasBase));
        duplicados += dup;
    }
    // Terminals as processes: on one file, and through a local server.
    {
        const QString pasta = raiz.filePath("processos");
        const QString banco = QDir(pasta).filePath("Dados/VEKOFFLINE.GDB");
        vek::recursos::criaBanco(banco);
        std::printf("\n%-22s %12s %7s %11s %17s\n", "processos", "reservas/s", "razão", "duplicados",
                    "maior reserva ms");
        for (const bool servidor : {false, true}) {
            std::unique_ptr<rede::Servidor> srv;
            QString endereco = banco;
            if (servidor) {
                srv = std::make_unique<rede::Servidor>(raiz.path(), banco);
                if (!srv->iniciado()) {
                    std::printf("servidor não iniciou: %s\n", srv->saida().constData());
                    duplicados += 1;
                    break;
                }
                endereco = srv->endereco();
                qputenv("VEKOFFLINE_SENHA_BANCO", rede::senha().toUtf8());
            }
            auto c = abre(endereco);
            double sozinho = 0;
            for (int k : {1, 4, 8}) {
                std::vector<double> taxas, maiores;
                int dup = 0;
                for (int r = 0; r < repeticoes; ++r) {
                    const QString emi = QStringLiteral("%1P%2-%3").arg(servidor ? "S" : "A").arg(k).arg(r);
                    preenche(*c, emi, 1, total, 1, false);
                    const MedidaProcessos m = medeProcessos(endereco, emi, k, total, *c);
                    taxas.push_back(m.porSegundo);
                    maiores.push_back(m.maiorMs);
                    dup += m.duplicados;
                }
                const double taxa = mediana(taxas);
                if (k == 1)
                    sozinho = taxa;
                std::printf("%-22s %12.0f %7.2f %11d %17.1f\n",
                            qPrintable(QStringLiteral("%1 %2").arg(k).arg(servidor ? "pelo servidor" : "no arquivo")),
                            taxa, taxa / sozinho, dup, *std::max_element(maiores.begin(), maiores.end()));
                duplicados += dup;
            }
            c.reset();
            if (srv)
                srv->para();
            qunsetenv("VEKOFFLINE_SENHA_BANCO");
        }
    }
    std::printf("\nmeta: nenhum duplicado; reservas/s pelo menos metade da base; processos juntos pelo menos "
                "0,75 de um sozinho, nenhuma reserva acima de 1 s\n");
    return duplicados ? 1 : 0;
}
