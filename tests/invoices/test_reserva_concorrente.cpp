// Several claimers taking numbers from one batch at the same time: threads
// with attachments of their own, other processes, and the program's own
// claim. Every number reaches one claimer at most, none is lost and none is
// left marked without a claimer.
#include "AmbienteSequencia.h"
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <atomic>
#include <latch>
#include <thread>

using namespace vek;
using namespace testes;

namespace {

struct Reservado {
    QString numero;
    QString serie;
    qint64 token = 0; // 0: not known (the program's own claim)
    QString chave() const { return numero + u'/' + serie; }
};

// Statuses of the emitter's rows by number/series.
QMap<QString, qint64> statusDoEmitente(DadosTeste &d, const QString &emi)
{
    QMap<QString, qint64> r;
    auto t = d.conexao().iniciaTransacao();
    db::Consulta q(*t, "SELECT NUMERO_NOTA, SERIE_NOTA, COD_STATUS FROM SEQUENCIA_NUMERICA WHERE COD_EMITENTE = :E");
    q.define("E", emi);
    q.executa();
    while (q.proxima())
        r.insert(q.valor(0).texto() + u'/' + q.valor(1).texto(), q.valor(2).inteiro());
    return r;
}

// Every number claimed once, all of the batch claimed, each row holding its
// claimer's token, and the other emitter's numbers untouched.
void verificaLote(Ambiente &a, const QList<Reservado> &reservas, int total)
{
    QSet<QString> vistos;
    for (const Reservado &r : reservas) {
        QVERIFY2(!vistos.contains(r.chave()), qPrintable(QStringLiteral("número dado duas vezes: ") + r.chave()));
        vistos.insert(r.chave());
    }
    QCOMPARE(reservas.size(), total);
    const QMap<QString, qint64> status = statusDoEmitente(a.d, a.emi);
    QCOMPARE(status.size(), total);
    for (const Reservado &r : reservas) {
        const qint64 s = status.value(r.chave(), 1);
        if (r.token != 0)
            QCOMPARE(s, r.token);
        else
            QVERIFY(s >= sequencia::kMenorToken && s <= sequencia::kMaiorToken);
    }
    QCOMPARE(a.conta(QStringLiteral("COD_EMITENTE = '%1' AND COD_STATUS = 1").arg(a.emi)), 0);
    QCOMPARE(a.conta(QStringLiteral("COD_EMITENTE = '%1' AND COD_STATUS = 1").arg(a.outro)), total);
}

} // namespace

class TestReservaConcorrente : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { preparaMotorTestes(); }

    void threads_data()
    {
        QTest::addColumn<int>("reservadores");
        QTest::newRow("2") << 2;
        QTest::newRow("8") << 8;
    }
    void threads()
    {
        QFETCH(int, reservadores);
        const int total = 240;
        Ambiente a;
        a.numeros(a.emi, 1, total);
        a.numeros(a.outro, 1, total); // the same numbers, never to be taken

        std::vector<QList<Reservado>> porThread(reservadores);
        std::vector<QString> erros(reservadores);
        std::vector<int> maxTentativas(reservadores, 0);
        std::latch largada(reservadores);
        std::vector<std::thread> threads;
        for (int i = 0; i < reservadores; ++i)
            threads.emplace_back([&, i] {
                try {
                    auto c = db::Conexao::abre({a.p.banco()});
                    largada.arrive_and_wait();
                    // each its share: an empty answer while numbers remain
                    // shows up as a number nobody got
                    for (int n = total / reservadores; n > 0; --n) {
                        const auto r = sequencia::reservaNumero(*c, a.emi, sequencia::sorteiaToken());
                        if (!r.valido())
                            break;
                        porThread[i].append({r.numero, r.serie, r.token});
                        maxTentativas[i] = std::max(maxTentativas[i], r.tentativas);
                    }
                } catch (const std::exception &e) {
                    erros[i] = QString::fromUtf8(e.what());
                }
            });
        for (auto &t : threads)
            t.join();
        QList<Reservado> todos;
        for (int i = 0; i < reservadores; ++i) {
            QVERIFY2(erros[i].isEmpty(), qPrintable(erros[i]));
            todos += porThread[i];
        }
        qInfo("%d reservadores: tentativas no máximo %d", reservadores,
              *std::max_element(maxTentativas.begin(), maxTentativas.end()));
        verificaLote(a, todos, total);
        QVERIFY(!sequencia::reservaNumero(a.d.conexao(), a.emi, sequencia::sorteiaToken()).valido());
    }

    // A claimer killed after its claims leaves them marked; alone on the
    // base, those with no invoice go back to free and the one whose invoice
    // got stored becomes used. Another emitter's rows, a transmitted row
    // (-1) and this program's own open claim stay.
    void reservasDeTerminalMorto()
    {
        Ambiente a;
        a.numeros(a.emi, 1, 6);
        a.numeros(a.outro, 1, 2);
        a.d.executa("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = -1 WHERE COD_EMITENTE = :E AND NUMERO_NOTA = :N",
                    {{"E", a.outro}, {"N", n9(2)}});
        QProcess p;
        p.start(qEnvironmentVariable("VEK_TEST_BIN") + QStringLiteral("/reserva_aux"),
                {a.p.banco(), a.emi, QStringLiteral("4"), QStringLiteral("espera")});
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
        auto linha = [&p] {
            while (!p.canReadLine())
                if (!p.waitForReadyRead(20000))
                    return QByteArray();
            return p.readLine().trimmed();
        };
        QCOMPARE(linha(), QByteArray("PRONTO"));
        p.write("\n");
        QStringList reservados;
        for (QByteArray l = linha(); l != "FEITO"; l = linha()) {
            QVERIFY2(!l.isEmpty(), p.readAllStandardError().constData());
            reservados << QString::fromLatin1(l.split(' ').value(0));
        }
        QCOMPARE(reservados, (QStringList{n9(1), n9(2), n9(3), n9(4)}));
        p.kill();
        QVERIFY(p.waitForFinished(10000));
        // The claimer stored its invoice of number 3 but died before marking it.
        a.d.nota({.codEmitente = a.emi, .numero = n9(3), .itens = 1});
        // This program's own claim is an issue still in progress.
        QString proprio;
        a.seq.ReservaProximoNumero(proprio);
        QCOMPARE(proprio, n9(5));
        QCOMPARE(a.conta(QStringLiteral("COD_EMITENTE = '%1' AND COD_STATUS < -1").arg(a.emi)), 5);

        const auto r = a.seq.ResolveReservasAbandonadas();
        QCOMPARE(r.liberadas, 3);
        QCOMPARE(r.usadas, 1);
        for (int n : {1, 2, 4, 6})
            QCOMPARE(a.status(n9(n)).inteiro(), 1);
        QCOMPARE(a.status(n9(3)).inteiro(), 2);
        QVERIFY(a.status(n9(5)).inteiro() < -1);
        for (int n : {1, 2, 3, 4})
            QVERIFY(a.crcValido(n9(n)));
        QCOMPARE(a.status(n9(2), "1", a.outro).inteiro(), -1);
        QCOMPARE(a.status(n9(1), "1", a.outro).inteiro(), 1);
        // The freed numbers are claimed again, lowest first.
        QString n;
        a.seq.ReservaProximoNumero(n);
        QCOMPARE(n, n9(1));
    }

    void processos()
    {
        // Two other programs (70 numbers each at most) and this one's own
        // claim through the main data module, until the batch is empty.
        const int total = 210;
        Ambiente a;
        a.numeros(a.emi, 1, total);
        a.numeros(a.outro, 1, total);
        {
            // the first claim of a connection also loads the tables' metadata
            a.dm.SetCodEmitenteAtual(QStringLiteral("NENHUM"));
            QString n;
            a.seq.ReservaProximoNumero(n);
            a.dm.SetCodEmitenteAtual(a.emi);
        }
        const QString aux = qEnvironmentVariable("VEK_TEST_BIN") + QStringLiteral("/reserva_aux");
        std::vector<std::unique_ptr<QProcess>> outros;
        for (int i = 0; i < 2; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(aux, {a.p.banco(), a.emi, QStringLiteral("70")});
            QVERIFY2(p->waitForStarted(10000), qPrintable(p->errorString()));
            outros.push_back(std::move(p));
        }
        for (auto &p : outros) {
            while (!p->canReadLine())
                QVERIFY2(p->waitForReadyRead(20000), p->readAllStandardError().constData());
            QCOMPARE(p->readLine().trimmed(), QByteArray("PRONTO"));
        }
        for (auto &p : outros) {
            p->write("\n");
            p->closeWriteChannel();
        }
        // this process joins in once the others are claiming
        QDeadlineTimer prazo(20000);
        while (std::none_of(outros.begin(), outros.end(), [](auto &p) { return p->canReadLine(); })) {
            QVERIFY(!prazo.hasExpired());
            for (auto &p : outros)
                p->waitForReadyRead(20);
        }
        QList<Reservado> todos;
        for (;;) {
            QString numero;
            a.seq.ReservaProximoNumero(numero);
            if (numero.isEmpty())
                break;
            QString serie;
            a.seq.ObtemSerieNumero(numero, serie);
            todos.append({numero, serie, 0});
        }
        const int proprios = todos.size();
        QVERIFY2(!a.log().contains(QStringLiteral("{9D8E9C6F-0DE9-4B91-B133-FE3A891C47E2}")), qPrintable(a.log()));
        for (auto &p : outros) {
            QVERIFY(p->state() == QProcess::NotRunning || p->waitForFinished(60000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            for (const QByteArray &linha : p->readAllStandardOutput().split('\n')) {
                const QList<QByteArray> c = linha.trimmed().split(' ');
                if (c.size() == 3)
                    todos.append({QString::fromLatin1(c[0]), QString::fromLatin1(c[1]), c[2].toLongLong()});
            }
        }
        qInfo("este processo: %d números; os outros dois: %d", proprios, int(todos.size()) - proprios);
        verificaLote(a, todos, total);
    }

    void reservaDepoisDeConflito()
    {
        // Another terminal holds the lowest free number in a transaction that
        // stays open: the claim waits for it only briefly, passes over it and
        // takes the next one; when its retry skips past the last free number
        // it still finds it. Nothing here depends on timing: the row is held
        // until the claim is over (or the deadline shows it stuck).
        for (int vez = 0; vez < 6; ++vez) {
            Ambiente a;
            a.numeros(a.emi, 1, 2);
            auto outro = db::Conexao::abre({a.p.banco()});
            auto t = outro->iniciaTransacao();
            {
                db::Consulta q(*t, "UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = -777 WHERE NUMERO_NOTA = '000000001'");
                q.executa();
            }
            sequencia::NumeroReservado r;
            QString erro;
            std::atomic<bool> terminou{false};
            std::thread reservador([&] {
                try {
                    auto c = db::Conexao::abre({a.p.banco()});
                    r = sequencia::reservaNumero(*c, a.emi, sequencia::sorteiaToken());
                } catch (const std::exception &e) {
                    erro = QString::fromUtf8(e.what());
                }
                terminou = true;
            });
            // A claim stuck behind the held row shows as one still running
            // when the deadline ends; the commit then lets it go.
            QDeadlineTimer prazo(20000);
            while (!terminou && !prazo.hasExpired())
                QThread::msleep(5);
            const bool semEsperar = terminou;
            t->commit();
            reservador.join();
            QVERIFY2(semEsperar, "a reserva esperou pela linha de outro terminal");
            QVERIFY2(erro.isEmpty(), qPrintable(erro));
            QCOMPARE(r.numero, n9(2));
            QVERIFY(r.tentativas >= 2);
            QCOMPARE(a.status(n9(1)).inteiro(), -777);
            QCOMPARE(a.status(n9(2)).inteiro(), r.token);
        }
    }

    void devolucaoNaoLiberaReservaAlheia()
    {
        // A number given back, claimed by another terminal, then given back
        // again by the first one (a late compensation): the second claim stays.
        Ambiente a;
        a.numeros(a.emi, 1, 2);
        QString n;
        a.seq.ReservaProximoNumero(n);
        a.seq.AtualizaStatusNumero(2, n, "1", a.emi);
        a.seq.RestauraStatusNumero(1, n, "1"); // the issue failed after storing
        QCOMPARE(a.status(n).inteiro(), 1);
        const auto outro = sequencia::reservaNumero(a.d.conexao(), a.emi, sequencia::sorteiaToken());
        QCOMPARE(outro.numero, n);
        a.seq.RestauraStatusNumero(1, n, "1");
        a.seq.LiberaNumero(n, "1");
        QCOMPARE(a.status(n).inteiro(), outro.token);
    }

    void reservaComAUnidadeAbertaNaMesmaLinha()
    {
        // The program's open unit of work changed the very row the claim
        // would take. The engine reports that wait as a deadlock after its
        // timeout; the claim must give up then (logged and reported to the
        // caller, variable kept, nothing marked) rather than wait again and
        // again.
        Ambiente a;
        a.numeros(a.emi, 1, 2);
        a.dm.IniciaTransacao();
        {
            ConsultaPrincipal q(a.dm, "UPDATE SEQUENCIA_NUMERICA SET DATA_ALTERACAO = CURRENT_DATE "
                                      "WHERE NUMERO_NOTA = '000000001'");
            q.executa();
        }
        QString n = QStringLiteral("anterior");
        QVERIFY_THROWS_EXCEPTION(std::exception, a.seq.ReservaProximoNumero(n));
        QCOMPARE(n, QStringLiteral("anterior"));
        QVERIFY(a.log().contains(QStringLiteral("[{9D8E9C6F-0DE9-4B91-B133-FE3A891C47E2}] - ")));
        a.dm.CancelaTransacao();
        QCOMPARE(a.conta("COD_STATUS < 0"), 0);
        a.seq.ReservaProximoNumero(n);
        QCOMPARE(n, n9(1));
    }
};

QTEST_MAIN(TestReservaConcorrente)
#include "test_reserva_concorrente.moc"
