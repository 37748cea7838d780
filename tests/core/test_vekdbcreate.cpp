// The database creation tool under a stop signal: it never leaves a
// half-made database behind (which a later --if-missing would take as good),
// and says it was interrupted.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

class TestVekdbcreate : public QObject {
    Q_OBJECT

private slots:
    void sinalDuranteCriacao()
    {
        QTemporaryDir pasta;
        const QString banco = pasta.filePath(QStringLiteral("Dados/VEKOFFLINE.GDB"));
        QProcess p;
        p.start(qEnvironmentVariable("VEK_TEST_BIN") + QStringLiteral("/vekdbcreate"),
                {QStringLiteral("--pasta"), pasta.path(), banco});
        QVERIFY(p.waitForStarted(15000));
        // The file appears as the creation starts; the schema follows.
        QDeadlineTimer prazo(30000);
        while (!QFile::exists(banco) && p.state() == QProcess::Running && !prazo.hasExpired())
            QTest::qWait(10);
        QVERIFY2(QFile::exists(banco), p.readAllStandardError().constData());
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 128 + SIGTERM);
        QVERIFY2(p.readAllStandardError().contains("interrompido pelo sinal 15"), "sem aviso");
        QVERIFY(!QFile::exists(banco));
        // The engine's configuration of the folder was set up as usual.
        QVERIFY(QFile::exists(pasta.filePath(QStringLiteral("firebird/firebird.conf"))));
    }
};

QTEST_GUILESS_MAIN(TestVekdbcreate)
#include "test_vekdbcreate.moc"
