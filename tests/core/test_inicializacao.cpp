#include "ProgramaTeste.h"
#include "core/EncerraPrograma.h"
#include "app/Inicializacao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/InstanciaUnica.h"
#include "platform/system/SinaisEncerramento.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/ui/VEKPrincipal.h"
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <csignal>
#include <QFile>
#include <QLocale>
#include <QLineEdit>
#include <QMainWindow>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace vek;

class TestInicializacao : public QObject {
    Q_OBJECT

    static QString bin(const QString &nome) { return qEnvironmentVariable("VEK_TEST_BIN") + "/" + nome; }

    // Answers the login window as a person would, through its controls:
    // the built-in account (a new database asks for no local login), or Sair
    // when `sair`.
    static void respondeLogin(QTimer &vigia, bool sair = false)
    {
        QObject::connect(&vigia, &QTimer::timeout, qApp, [&vigia, sair] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmLogin") && w->isVisible()) {
                    vigia.stop();
                    if (!sair) {
                        w->findChild<QLineEdit *>("edtLogin")->setText("zurido");
                        w->findChild<QLineEdit *>("edtSenha")->setText("vekoffline");
                    }
                    w->findChild<QPushButton *>(sair ? "bbtnSair" : "sbtnEfetuaLogin")->click();
                    return;
                }
        });
        vigia.start(10);
    }

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // The program starts, connects and shows its window with the log
    // component's caption; the locale is Brazilian from then on.
    void inicioCompleto()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        roteiro.responde(dialogs::Nao);
        QString legenda;
        bool visivel = false;
        // start-up pumps events before the loop runs: look until the window is up
        QTimer vigia;
        connect(&vigia, &QTimer::timeout, qApp, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                // The first show names the version in the caption.
                if (w->objectName() == QLatin1String("frmPrincipalVEK") && w->isVisible() &&
                    w->windowTitle().contains(QStringLiteral("Versão:"))) {
                    legenda = w->windowTitle();
                    auto *principal = qobject_cast<TfrmPrincipalVEK *>(w);
                    visivel = principal && principal->Acao(QStringLiteral("actSair")) &&
                              principal->menuBar()->actions().size() > 1 && principal->stbPrincipal.size() == 5 &&
                              principal->lbData->isVisible();
                    vigia.stop();
                    qApp->quit();
                }
        });
        vigia.start(10);
        // While the login is up the main window exists (the login's parent)
        // without its menu and status bar: the login never waits for them.
        int principaisNoLogin = -1;
        bool interfaceNoLogin = true;
        QTimer duranteLogin;
        connect(&duranteLogin, &QTimer::timeout, qApp, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmLogin") && w->isVisible()) {
                    duranteLogin.stop();
                    principaisNoLogin = 0;
                    interfaceNoLogin = false;
                    for (QWidget *j : QApplication::topLevelWidgets())
                        if (auto *principal = qobject_cast<TfrmPrincipalVEK *>(j)) {
                            ++principaisNoLogin;
                            interfaceNoLogin = interfaceNoLogin || principal->Acao(QStringLiteral("actSair")) ||
                                               principal->lbData || !principal->stbPrincipal.isEmpty();
                        }
                }
        });
        duranteLogin.start(5);
        QTimer login;
        respondeLogin(login);
        QCOMPARE(executaPrograma(*qApp), CodigoSaida::Normal);
        QVERIFY(visivel);
        QCOMPARE(principaisNoLogin, 1);
        QVERIFY(!interfaceNoLogin);
        QCOMPARE(legenda, QStringLiteral("' - VEK ZEZEDIV - Versão: 1.04.01 - 04/09/2023"));
        // The first show asks for a first local user (declined here).
        QCOMPARE(roteiro.mostradas().size(), 1);
        QVERIFY(roteiro.mostradas()[0].texto.contains(QStringLiteral("!!!    ATENÇÃO    !!!")));
        QVERIFY(QFile::exists(p.ini()));
        QCOMPARE(QLocale().toString(1234567.5, 'f', 2), QStringLiteral("1.234.567,50"));
        QCOMPARE(QLocale().toString(QDate(2023, 9, 4), QLocale::ShortFormat), QStringLiteral("04/09/2023"));
        // Qt's own dialogs (file chooser, printing) speak Portuguese too.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    }

    // Leaving the login window ends the program without its main window;
    // a broken settings digest or user row ends it after its message.
    void loginRecusado()
    {
        // The main window of an earlier start, closed, left the application
        // a quit request that would end the login window at once.
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        {
            ProgramaTeste p;
            dialogs::DialogosRoteirizados roteiro;
            QTimer login;
            respondeLogin(login, true);
            QCOMPARE(executaPrograma(*qApp), CodigoSaida::Normal);
            QVERIFY(!login.isActive()); // the window was there and answered
            QVERIFY(roteiro.mostradas().isEmpty());
            for (QWidget *w : QApplication::topLevelWidgets())
                QVERIFY(w->objectName() != QLatin1String("frmPrincipalVEK") || !w->isVisible());
        }
        const struct {
            const char *alteracao;
            const char *mensagem;
        } casos[] = {
            {"UPDATE PARAMETROS SET VALOR = '3' WHERE CAMPO = 'IntervaloBackup'", "Base de dados alterada"},
            {"UPDATE USUARIOS SET DESC_USUARIO = 'OUTRO' WHERE COD_USUARIO = 0", "Usuário alterado inadequadamente"},
        };
        for (const auto &caso : casos) {
            ProgramaTeste p;
            {
                auto c = db::Conexao::abre({p.banco()});
                auto t = c->iniciaTransacao();
                db::Consulta q(*t, caso.alteracao);
                q.executa();
                t->commit();
            }
            dialogs::DialogosRoteirizados roteiro;
            QTimer login;
            respondeLogin(login);
            QCOMPARE(executaPrograma(*qApp), CodigoSaida::InicioRecusado);
            QCOMPARE(roteiro.mostradas().size(), 1);
            QVERIFY(roteiro.mostradas()[0].texto.startsWith(QString::fromUtf8(caso.mensagem)));
        }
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
        prog.start(bin("VEKOFFLINE"), {"--login-stdin"});
        prog.write("ZURIDO\nVEKOFFLINE\n");
        prog.closeWriteChannel();
        QVERIFY(prog.waitForFinished(30000));
        QCOMPARE(prog.exitStatus(), QProcess::NormalExit);
        QCOMPARE(prog.exitCode(), 0);
        QVERIFY(QFile::exists(p.ini()));
        QVERIFY(QFile::exists(p.log()));

        // A wrong password: the window closes and the program ends without
        // its main window (the benchmark switch would end it there).
        QProcess recusado;
        recusado.setProcessEnvironment(env);
        recusado.start(bin("VEKOFFLINE"), {"--login-stdin"});
        recusado.write("ZURIDO\nerrada\n");
        recusado.closeWriteChannel();
        QVERIFY(recusado.waitForFinished(30000));
        QCOMPARE(recusado.exitCode(), 0);
        QVERIFY(!p.leArquivo("VEKOffline.log").contains("errada"));
    }

    // A stop signal while the main window is up ends the run: the loop
    // returns, the modules close the database, nothing is left open.
    void sinalComJanelaAberta_data()
    {
        QTest::addColumn<int>("sinal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void sinalComJanelaAberta()
    {
        QFETCH(int, sinal);
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        bool enviado = false;
        QTimer vigia;
        connect(&vigia, &QTimer::timeout, qApp, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmPrincipalVEK") && w->isVisible() && !enviado) {
                    enviado = true;
                    ::raise(sinal);
                }
        });
        vigia.start(10);
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        QTimer login;
        respondeLogin(login);
        QCOMPARE(executaPrograma(*qApp), CodigoSaida::Normal);
        vigia.stop();
        QVERIFY(enviado);
        QCOMPARE(sys::sinalEncerramento(), sinal);
        sys::esquecePedidoEncerramento();
        // The request ended every loop and keeps new ones from running until
        // the application's own loop runs again: let it, for the next tests.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        qApp->exec();
        QCOMPARE(dmPrincipal(), nullptr);
        QVERIFY(p.leArquivo("VEKOffline.log").contains(QStringLiteral("Encerramento pedido pelo sinal %1.").arg(sinal).toUtf8()));
        verificaBancoLivre(p.banco());
    }

    // The real program, as a process, ends within seconds on a stop signal,
    // whatever it is doing: showing its window, or a start-up error message
    // (there nothing but SIGKILL used to end it). A server that accepts the
    // connection and never answers holds the start only for the configured
    // time-out, then the usual message comes.
    void sinalProgramaReal_data()
    {
        QTest::addColumn<int>("sinal");
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<int>("codigo");
        QTest::newRow("SIGTERM, janela aberta") << SIGTERM << "janela" << CodigoSaida::Normal;
        QTest::newRow("SIGINT, janela aberta") << SIGINT << "janela" << CodigoSaida::Normal;
        // The terminal window or the session that started it closed.
        QTest::newRow("SIGHUP, janela aberta") << SIGHUP << "janela" << CodigoSaida::Normal;
        QTest::newRow("SIGTERM, erro de abertura na tela") << SIGTERM << "sem-banco" << CodigoSaida::InicioRecusado;
        QTest::newRow("SIGTERM, servidor mudo") << SIGTERM << "servidor-mudo" << CodigoSaida::InicioRecusado;
    }
    void sinalProgramaReal()
    {
        QFETCH(int, sinal);
        QFETCH(QString, situacao);
        QFETCH(int, codigo);
        ProgramaTeste p;
        QTcpServer mudo; // accepts (the kernel does), never answers
        if (situacao == QLatin1String("sem-banco")) {
            QFile::remove(p.banco());
        } else if (situacao == QLatin1String("servidor-mudo")) {
            QVERIFY(mudo.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
            p.escreveIni(QStringLiteral("127.0.0.2"), QString::number(mudo.serverPort()), p.banco());
            SetValoresIni(p.ini(), ChaveIni::SecaoParametros, ChaveIni::TempoLimiteConexao, QStringLiteral("2"));
        }
        QProcess prog;
        prog.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer relogio;
        relogio.start();
        prog.start(bin("VEKOFFLINE"), {"--login-stdin"});
        QVERIFY(prog.waitForStarted(15000));
        prog.write("ZURIDO\nVEKOFFLINE\n");
        prog.closeWriteChannel();

        if (situacao == QLatin1String("janela")) {
            // Up and answering on its event loop with the database open.
            QDeadlineTimer prazo(30000);
            while (!sys::InstanciaUnica::pedeAtivacao(500) && !prazo.hasExpired())
                QTest::qWait(50);
            QVERIFY(!prazo.hasExpired());
        } else {
            // The error is logged as its message goes up.
            QDeadlineTimer prazo(30000);
            while (!p.leArquivo("VEKOffline.log").contains("{825F84EF-50D0-4E9F-BF84-385B5AF42153}")
                   && !prazo.hasExpired() && prog.state() == QProcess::Running)
                QTest::qWait(50);
            QVERIFY2(p.leArquivo("VEKOffline.log").contains("{825F84EF-50D0-4E9F-BF84-385B5AF42153}"),
                     p.leArquivo("VEKOffline.log").constData());
            if (situacao == QLatin1String("servidor-mudo")) {
                QVERIFY2(relogio.elapsed() < 12000, qPrintable(QString::number(relogio.elapsed())));
                QVERIFY(p.leArquivo("firebird/firebird.conf").contains("\nConnectionTimeout = 2\n"));
            }
            // The signal may come just before the box's own loop runs or
            // while it does: the handler's pipe keeps it until a loop reads it.
            QCOMPARE(prog.state(), QProcess::Running);
        }
        ::kill(pid_t(prog.processId()), sinal);
        QVERIFY2(prog.waitForFinished(5000), "o programa seguiu rodando depois do sinal");
        QCOMPARE(prog.exitStatus(), QProcess::NormalExit);
        QCOMPARE(prog.exitCode(), codigo);
        const QByteArray log = p.leArquivo("VEKOffline.log");
        QVERIFY2(log.contains(QStringLiteral("Encerramento pedido pelo sinal %1.").arg(sinal).toUtf8()), log.constData());
        QVERIFY2(!log.contains("shutdown"), log.constData());
        if (situacao == QLatin1String("janela"))
            verificaBancoLivre(p.banco());
    }

private:
    // The database opens, holds its data, and nobody else is attached.
    static void verificaBancoLivre(const QString &banco)
    {
        auto c = db::Conexao::abre({banco, QStringLiteral("SYSDBA"), QString()});
        auto t = c->iniciaTransacao();
        db::Consulta outras(*t, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                "AND MON$SYSTEM_FLAG = 0");
        outras.executa();
        QVERIFY(outras.proxima());
        QCOMPARE(outras.valor(0).inteiro(), qint64(0));
        db::Consulta parametros(*t, "SELECT COUNT(*) FROM PARAMETROS");
        parametros.executa();
        QVERIFY(parametros.proxima());
        QVERIFY(parametros.valor(0).inteiro() > 0);
    }
};

QTEST_MAIN(TestInicializacao)
#include "test_inicializacao.moc"
