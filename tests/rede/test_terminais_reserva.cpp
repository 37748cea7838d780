// Terminals claiming numbers at once: eight processes take every free number
// of one emitter, through the database server, on the shared file (no
// server), and half through the server while the other half open the file
// beside it. Each claim is the program's own. All must finish well within the
// deadline (a claim must never stall behind another terminal), and no number
// may reach two terminals or be lost.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "ServidorRede.h"
#include "platform/db/AmbienteFirebird.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <memory>
#include <vector>

using namespace vek;

class TestTerminaisReserva : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    void oitoTerminaisReservando_data()
    {
        QTest::addColumn<bool>("servidor");
        QTest::addColumn<bool>("misto");
        QTest::newRow("pelo servidor") << true << false;
        QTest::newRow("no arquivo") << false << false;
        QTest::newRow("servidor e arquivo juntos") << true << true;
    }
    void oitoTerminaisReservando()
    {
        QFETCH(bool, servidor);
        QFETCH(bool, misto);
        const int terminais = 8, cada = 25, total = terminais * cada;
        ProgramaTeste programa;
        QString emitente;
        {
            DadosTeste d(programa);
            emitente = d.emitente();
            d.numeros({.codEmitente = emitente, .primeiro = 1, .ultimo = total});
        }
        std::unique_ptr<rede::Servidor> srv;
        QString endereco = programa.banco();
        if (servidor) {
            srv = std::make_unique<rede::Servidor>(programa.pasta(), programa.banco());
            QVERIFY2(srv->iniciado(), srv->saida().constData());
            endereco = srv->endereco();
        }

        // All attach and load the claim first, then start together.
        std::vector<std::unique_ptr<QProcess>> ps;
        for (int i = 0; i < terminais; ++i) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment ambiente = rede::ambienteTerminal();
            QString banco = endereco;
            if (misto && i % 2) {
                // beside the server, on the file itself, with the server's lock folder
                const db::RaizFirebird r = db::preparaRaizFirebird(programa.pasta());
                ambiente.insert(QStringLiteral("FIREBIRD"), r.raiz);
                ambiente.insert(QStringLiteral("FIREBIRD_LOCK"), r.trava);
                banco = programa.banco();
            }
            p->setProcessEnvironment(ambiente);
            p->start(qEnvironmentVariable("VEK_TEST_BIN") + "/reserva_aux", {banco, emitente, QString::number(total)});
            QVERIFY2(p->waitForStarted(10000), qPrintable(p->errorString()));
            ps.push_back(std::move(p));
        }
        for (auto &p : ps) {
            QDeadlineTimer prazo(30000);
            while (!p->canReadLine() && !prazo.hasExpired())
                p->waitForReadyRead(100);
            QVERIFY2(p->canReadLine(), p->readAllStandardError().constData());
            QCOMPARE(p->readLine().trimmed(), QByteArray("PRONTO"));
        }
        for (auto &p : ps) {
            p->write("\n");
            p->closeWriteChannel();
        }
        // Claimed alone this takes well under a second per terminal; a claim
        // stalled behind another terminal never ends.
        QDeadlineTimer prazo(45000);
        for (auto &p : ps) {
            while (p->state() != QProcess::NotRunning && !prazo.hasExpired())
                p->waitForFinished(100);
        }
        for (auto &p : ps)
            if (p->state() != QProcess::NotRunning) {
                for (auto &q : ps) {
                    q->kill();
                    q->waitForFinished(10000);
                }
                QFAIL("terminais parados: as reservas não terminaram no prazo");
            }

        QSet<QString> reservados;
        int obtidos = 0;
        for (auto &p : ps) {
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            for (const QByteArray &l : p->readAllStandardOutput().split('\n')) {
                const QList<QByteArray> c = l.trimmed().split(' ');
                if (c.size() == 3) {
                    reservados.insert(QString::fromLatin1(c[0] + '/' + c[1]));
                    ++obtidos;
                }
            }
        }
        if (srv)
            QCOMPARE(srv->para(), 0);
        QCOMPARE(obtidos, total);
        QCOMPARE(reservados.size(), total); // no number twice
        DadosTeste d(programa);
        QCOMPARE(d.conta("SEQUENCIA_NUMERICA", "COD_STATUS = 1"), 0);
        QCOMPARE(d.conta("SEQUENCIA_NUMERICA", "COD_STATUS < -1"), total);
    }
};

QTEST_GUILESS_MAIN(TestTerminaisReserva)
#include "test_terminais_reserva.moc"
