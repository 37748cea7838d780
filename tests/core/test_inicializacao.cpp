#include "ProgramaTeste.h"
#include "core/EncerraPrograma.h"
#include "app/Inicializacao.h"
#include "platform/dialogs/Dialogos.h"
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QMainWindow>
#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace vek;

class TestInicializacao : public QObject {
    Q_OBJECT

    static QString bin(const QString &nome) { return qEnvironmentVariable("VEK_TEST_BIN") + "/" + nome; }

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // The program starts, connects and shows its window with the log
    // component's caption; the locale is Brazilian from then on.
    void inicioCompleto()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        QString legenda;
        bool visivel = false;
        // start-up pumps events before the loop runs: look until the window is up
        QTimer vigia;
        connect(&vigia, &QTimer::timeout, qApp, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmPrincipalVEK") && w->isVisible()) {
                    legenda = w->windowTitle();
                    visivel = true;
                    vigia.stop();
                    qApp->quit();
                }
        });
        vigia.start(10);
        QCOMPARE(executaPrograma(*qApp), CodigoSaida::Normal);
        QVERIFY(visivel);
        QCOMPARE(legenda, QStringLiteral("' - VEK ZEZEDIV - Versão 1.04.01 - 04/09/2023"));
        QVERIFY(roteiro.mostradas().isEmpty());
        QVERIFY(QFile::exists(p.ini()));
        QCOMPARE(QLocale().toString(1234567.5, 'f', 2), QStringLiteral("1.234.567,50"));
        QCOMPARE(QLocale().toString(QDate(2023, 9, 4), QLocale::ShortFormat), QStringLiteral("04/09/2023"));
    }

    // A second start shows its message, asks the running one to come to the
    // front, and ends without touching the log, the INI or the database.
    void segundaInstancia()
    {
        ProgramaTeste p;
        QProcess primeira;
        primeira.start(bin("instancia_unica_aux"), {"instancia", "10000"});
        QVERIFY(primeira.waitForReadyRead(10000));
        QCOMPARE(primeira.readLine().trimmed(), QByteArray("primeira"));

        dialogs::DialogosRoteirizados roteiro;
        QCOMPARE(executaPrograma(*qApp), CodigoSaida::Normal);
        QCOMPARE(roteiro.mostradas().size(), 1);
        QCOMPARE(roteiro.mostradas()[0].texto, QStringLiteral("ESTE PROGRAMA JÁ ESTÁ EM EXECUÇÃO!"));
        QCOMPARE(roteiro.mostradas()[0].titulo, QString());
        QVERIFY(primeira.waitForFinished(10000));
        QVERIFY(primeira.readAll().contains("ativada"));
        QVERIFY(!QFile::exists(p.ini()));
        QVERIFY(!QFile::exists(p.log()));
    }

    void falhaAoConectar()
    {
        ProgramaTeste p;
        QFile::remove(p.banco());
        dialogs::DialogosRoteirizados roteiro;
        QCOMPARE(executaPrograma(*qApp), CodigoSaida::InicioRecusado);
        QCOMPARE(roteiro.mostradas().size(), 1);
        QVERIFY(roteiro.mostradas()[0].texto.startsWith(QStringLiteral("Erro na abertura da base: ")));
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(w->objectName() != QLatin1String("frmPrincipalVEK"));
    }

    // The real program, as a process: it starts on the embedded database and
    // ends normally once its window is shown.
    void programaReal()
    {
        ProgramaTeste p;
        QProcess prog;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VEK_BENCH_SAIR_AO_EXIBIR", "1");
        prog.setProcessEnvironment(env);
        prog.start(bin("VEKOFFLINE"), {});
        QVERIFY(prog.waitForFinished(30000));
        QCOMPARE(prog.exitStatus(), QProcess::NormalExit);
        QCOMPARE(prog.exitCode(), 0);
        QVERIFY(QFile::exists(p.ini()));
        QVERIFY(QFile::exists(p.log()));
    }
};

QTEST_MAIN(TestInicializacao)
#include "test_inicializacao.moc"
