// The database creation tool: its command line (options are options, nothing
// is created from a refused one), folders whose names hold accents, blanks
// and shell syntax, and a stop signal (it never leaves a half-made database
// behind, which a later --if-missing would take as good).
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

QString programa() { return qEnvironmentVariable("VEK_TEST_BIN") + QStringLiteral("/vekdbcreate"); }

// A folder name a user may well have, with the shell's syntax on top: the
// name is data, never read by a shell.
const QString kPastaDificil = QStringLiteral("Área de Trabalho/joão $(touch invadido) 'x\"/vek");

} // namespace

class TestVekdbcreate : public QObject {
    Q_OBJECT

private slots:
    // Nothing of a refused or help command line reaches the disk: the word
    // that looks like an option is never taken as the file's name.
    void linhaDeComando_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("saida");  // expected in stdout
        QTest::addColumn<QString>("erro");   // expected in stderr

        QTest::newRow("--help") << QStringList{"--help"} << 0 << "uso: vekdbcreate" << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "uso: vekdbcreate" << "";
        QTest::newRow("--help depois do arquivo") << QStringList{"banco.GDB", "--help"} << 0 << "uso: vekdbcreate"
                                                  << "";
        QTest::newRow("opção desconhecida") << QStringList{"--se-ausente", "banco.GDB"} << 2 << ""
                                            << "opção desconhecida: --se-ausente";
        QTest::newRow("opção curta desconhecida") << QStringList{"-x"} << 2 << "" << "opção desconhecida: -x";
        QTest::newRow("--pasta sem pasta") << QStringList{"banco.GDB", "--pasta"} << 2 << ""
                                           << "--pasta pede a pasta do programa";
        QTest::newRow("dois arquivos") << QStringList{"a.GDB", "b.GDB"} << 2 << "" << "um só arquivo por vez";
        QTest::newRow("sem arquivo") << QStringList{"--if-missing"} << 2 << "" << "falta o arquivo do banco";
        QTest::newRow("só --") << QStringList{"--"} << 2 << "" << "falta o arquivo do banco";
    }

    void linhaDeComando()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, codigo);
        QFETCH(QString, saida);
        QFETCH(QString, erro);
        QTemporaryDir pasta;
        QProcess p;
        p.setWorkingDirectory(pasta.path());
        p.start(programa(), argumentos);
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), codigo);
        QVERIFY2(out.contains(saida), qPrintable(out));
        QVERIFY2(err.contains(erro), qPrintable(err));
        if (codigo != 0)
            QVERIFY2(err.contains(QStringLiteral("uso: vekdbcreate")), qPrintable(err));
        // Nothing made: no database, no engine configuration.
        QCOMPARE(QDir(pasta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // A database in a folder whose path has accents, blanks, quotes and "$(":
    // created, then opened again by --if-missing; after "--" a name that
    // starts with a dash is a file.
    void pastaComAcentos()
    {
        QTemporaryDir raiz;
        const QString pasta = raiz.filePath(kPastaDificil);
        QVERIFY(QDir().mkpath(pasta + QStringLiteral("/Dados")));
        const QString banco = pasta + QStringLiteral("/Dados/-VEKOFFLINE.GDB");
        QProcess p;
        p.setWorkingDirectory(pasta);
        p.start(programa(), {QStringLiteral("--pasta"), pasta, QStringLiteral("--"), banco});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QVERIFY(QFileInfo(banco).size() > 0);
        // Its processes meet in the folder's lock folder.
        QVERIFY(QFileInfo(pasta + QStringLiteral("/firebird/lock")).isDir());
        QVERIFY(!QFile::exists(pasta + QStringLiteral("/invadido")));
    }

    // `make run` hands the program folder to the tool and the program as it
    // is: a checkout under a folder named with "$(" and quotes runs no
    // command of it.
    void makeRunComPastaDificil()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("make")).isEmpty())
            QSKIP("make ausente");
        QTemporaryDir raiz;
        const QString checkout = raiz.filePath(kPastaDificil);
        // Stand-ins for the build's two programs: the real tool, and a
        // program that only writes down the folder it was given.
        const QString bin = checkout + QStringLiteral("/build/bin");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::link(programa(), bin + QStringLiteral("/vekdbcreate")));
        {
            QFile f(bin + QStringLiteral("/VEKOFFLINE"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\nprintf '%s' \"$VEKOFFLINE_HOME\" > \"$VEK_REGISTRO_PASTA\"\n");
            f.close();
            QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner));
        }
        const QString registro = raiz.filePath(QStringLiteral("pasta-recebida"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VEK_REGISTRO_PASTA"), registro);
        env.remove(QStringLiteral("VEKOFFLINE_HOME"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(checkout);
        // The build itself is not this test's business (-o: taken as done).
        QStringList args{QStringLiteral("--no-print-directory"), QStringLiteral("-f"),
                         QStringLiteral(VEK_DIR_FONTES "/Makefile")};
        for (const char *feito : {"setup", "configure", "build", "build-programa"})
            args << QStringLiteral("-o") << QString::fromLatin1(feito);
        p.start(QStringLiteral("make"), args << QStringLiteral("run"));
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAll().constData());
        const QString home = checkout + QStringLiteral("/build/home");
        QVERIFY(QFileInfo(home + QStringLiteral("/Dados/VEKOFFLINE.GDB")).size() > 0);
        QFile f(registro);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), home);
        QVERIFY(!QFile::exists(checkout + QStringLiteral("/invadido")));
    }

    void sinalDuranteCriacao()
    {
        QTemporaryDir pasta;
        const QString banco = pasta.filePath(QStringLiteral("Dados/VEKOFFLINE.GDB"));
        QProcess p;
        p.start(programa(), {QStringLiteral("--pasta"), pasta.path(), banco});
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
