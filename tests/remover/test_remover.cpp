// The remover against a fake uninstaller that records its arguments and its
// working folder.
#include "remover/Remocao.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace vek::remocao;

namespace {

// Writes an executable script that records "$@" and its working folder.
void escreveDesinstalador(const QString &pasta, const QString &registroExecucao, int codigo)
{
    // The folder is created with the script, so callers can pass a path that does not exist yet.
    QDir().mkpath(pasta);
    QFile f(pasta + QStringLiteral("/unins000.exe"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The script writes one item per line: working folder, number of arguments, then each
    // argument. The quotes around %1 keep a path with blanks in one piece, and %2 becomes the exit
    // code.
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$#\" \"$@\" > '%1'\nexit %2\n")
                .arg(registroExecucao)
                .arg(codigo)
                .toUtf8());
    f.close();
    // The script must be executable to be started. Group and others get no rights, so a test that
    // wants them has to add them itself.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Writes the registry file with rights for the owner alone, so its permissions do not depend on
// the umask and do not cause a refusal by themselves.
void escreveRegistro(const QString &arquivo, const QByteArray &conteudo)
{
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// Builds a registry file with the section and value that lead to the folder. The folder is written
// as given, with or without a separator at the end.
QByteArray registroCom(const QString &pasta)
{
    return "[Software\\Firebird Project\\Firebird Server\\Instances]\r\nDefaultInstance=" + pasta.toUtf8() + "\r\n";
}

} // namespace

// Covers the removal in three layers: the path of the uninstaller, removeServidor called directly,
// and the finished program run as a process. The fake uninstaller leaves a file behind when it
// runs, so the tests can tell a run from a refusal.
class TestRemover : public QObject {
    Q_OBJECT

private slots:
    void caminhoDoDesinstalador_data()
    {
        QTest::addColumn<QString>("pasta");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("sem separador") << "/opt/fb" << "/opt/fb/unins000.exe";
        // A separator already at the end must not be doubled.
        QTest::newRow("com separador") << "/opt/fb/" << "/opt/fb/unins000.exe";
        QTest::newRow("com brancos") << "/opt/Firebird Server 3/" << "/opt/Firebird Server 3/unins000.exe";
    }
    void caminhoDoDesinstalador()
    {
        QFETCH(QString, pasta);
        QFETCH(QString, esperado);
        QCOMPARE(caminhoDesinstalador(pasta), esperado);
    }

    // The folder has blanks and ends with a separator: the uninstaller in it
    // runs with "/silent" alone, in "/", and the remover waits for it.
    void executaDesinstaladorSilencioso()
    {
        QTemporaryDir tmp;
        const QString pasta = tmp.path() + QStringLiteral("/Firebird Server 3/");
        // The record lies outside the installation folder, under an absolute path, because the
        // script runs in another working folder.
        const QString gravado = tmp.path() + QStringLiteral("/execucao.txt");
        escreveDesinstalador(pasta, gravado, 0);
        const QString registro = tmp.path() + QStringLiteral("/registro.ini");
        escreveRegistro(registro, registroCom(pasta));

        const auto r = removeServidor(registro);
        // The enum values are compared as int so that Qt Test can print them when they differ.
        QCOMPARE(int(r.resultado), int(Resultado::Removido));
        QCOMPARE(r.programa, tmp.path() + QStringLiteral("/Firebird Server 3/unins000.exe"));
        QFile f(gravado);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The second line is the argument count. With it, an extra or split argument would show
        // even if it were empty, since empty lines are skipped above.
        QCOMPARE(linhas, (QStringList{QStringLiteral("/"), QStringLiteral("1"), QStringLiteral("/silent")}));
    }

    // Every way of not removing: nothing runs, and the result says why; and
    // the one folder others may write that is still safe.
    // `inseguro` names what another user could have written: the registry
    // file, the installation folder, the uninstaller or a folder above them
    // (those "de outro" belong to another user; they need root to be made).
    void naoRemove_data()
    {
        QTest::addColumn<QByteArray>("registro");
        QTest::addColumn<bool>("comDesinstalador");
        QTest::addColumn<int>("codigoDesinstalador");
        QTest::addColumn<QString>("inseguro");
        QTest::addColumn<int>("resultado");
        QTest::addColumn<bool>("executou");
        // Short for a complete registry file. The temporary folder does not exist yet when the
        // rows are made, so naoRemove puts the real path in later.
        const QByteArray ok = "@PASTA@";
        const int inseguro = int(Resultado::DesinstaladorInseguro);
        // Empty content means that no registry file is written at all.
        QTest::newRow("sem arquivo") << QByteArray() << true << 0 << QString() << int(Resultado::SemServidor) << false;
        // The folder and its uninstaller are in order here; just the section name is wrong, so the
        // result depends on that alone.
        QTest::newRow("sem chave") << QByteArray("[Outra]\r\nDefaultInstance=@PASTA@\r\n") << true << 0 << QString()
                                   << int(Resultado::SemServidor) << false;
        QTest::newRow("valor vazio") << QByteArray("[Software\\Firebird Project\\Firebird Server\\Instances]\r\nDefaultInstance=\r\n")
                                     << true << 0 << QString() << int(Resultado::SemServidor) << false;
        QTest::newRow("sem desinstalador") << ok << false << 0 << QString() << int(Resultado::NaoIniciado) << false;
        // The uninstaller does run in this row and ends with code 3, so the record exists although
        // the removal counts as failed.
        QTest::newRow("desinstalador falha") << ok << true << 3 << QString() << int(Resultado::FalhaDesinstalador) << true;
        QTest::newRow("registro alterável por outros") << ok << true << 0 << "registro" << int(Resultado::RegistroInseguro)
                                                       << false;
        QTest::newRow("pasta alterável pelo grupo") << ok << true << 0 << "pasta 0775" << inseguro << false;
        // On the installation folder itself the sticky bit changes nothing: it keeps others from
        // removing or renaming files, not from adding them.
        QTest::newRow("pasta alterável por todos, mesmo fixa") << ok << true << 0 << "pasta 1777" << inseguro << false;
        QTest::newRow("desinstalador alterável por outros") << ok << true << 0 << "desinstalador 0757" << inseguro
                                                            << false;
        QTest::newRow("pasta acima alterável por outros") << ok << true << 0 << "acima 0777" << inseguro << false;
        QTest::newRow("pasta de outro usuário") << ok << true << 0 << "pasta de outro" << inseguro << false;
        QTest::newRow("desinstalador de outro usuário") << ok << true << 0 << "desinstalador de outro" << inseguro
                                                        << false;
        QTest::newRow("pasta acima de outro usuário") << ok << true << 0 << "acima de outro" << inseguro << false;
        // A folder above that others may write, with the sticky bit (as
        // /tmp): they cannot move away what is not theirs.
        QTest::newRow("pasta acima fixa") << ok << true << 0 << "acima 1777" << int(Resultado::Removido) << true;
    }
    void naoRemove()
    {
        QFETCH(QByteArray, registro);
        QFETCH(bool, comDesinstalador);
        QFETCH(int, codigoDesinstalador);
        QFETCH(QString, inseguro);
        QFETCH(int, resultado);
        QFETCH(bool, executou);
        // Changing the owner of a file needs root, so these rows are skipped for other users and
        // the rest still run.
        if (inseguro.endsWith(QLatin1String(" de outro")) && ::geteuid() != 0)
            QSKIP("dar um arquivo a outro usuário exige root");

        QTemporaryDir tmp;
        // One level more than needed for the files, so that the rows for "acima" can change a
        // folder above the installation without touching the temporary folder itself.
        const QString acima = tmp.path() + QStringLiteral("/acima");
        const QString pasta = acima + QStringLiteral("/fb");
        const QString gravado = tmp.path() + QStringLiteral("/execucao.txt");
        if (comDesinstalador)
            escreveDesinstalador(pasta, gravado, codigoDesinstalador);
        else
            QDir().mkpath(pasta);
        const QString arquivo = tmp.path() + QStringLiteral("/registro.ini");
        // Expands the short form. Rows with text of their own keep it and have just the path
        // filled in by the replacement below.
        if (registro == "@PASTA@")
            registro = registroCom(pasta);
        registro.replace("@PASTA@", pasta.toUtf8());
        if (!registro.isEmpty())
            escreveRegistro(arquivo, registro);
        // The first word names the target and the rest says what to do with it: "pasta 0775" gives
        // "pasta" here and "0775" as the mode further down.
        const QString alvo = inseguro.section(u' ', 0, 0);
        // What is not one of the three names falls through to acima. That includes an empty
        // inseguro, for which the path is not used.
        const QString caminho = alvo == u"registro"        ? arquivo
                                : alvo == u"pasta"         ? pasta
                                : alvo == u"desinstalador" ? pasta + QStringLiteral("/unins000.exe")
                                                           : acima;
        if (inseguro.endsWith(QLatin1String(" de outro"))) {
            QCOMPARE(::chown(QFile::encodeName(caminho).constData(), 65534, 65534), 0);
        } else if (!inseguro.isEmpty()) {
            // The registry row has no mode in its text and gets 0660, which lets the group write.
            // Other modes are read in base 8: "0757" becomes rwxr-xrwx. chmod is used because the
            // Qt permission flags have no sticky bit.
            const mode_t modo = alvo == u"registro" ? 0660 : mode_t(inseguro.section(u' ', 1).toUInt(nullptr, 8));
            QCOMPARE(::chmod(QFile::encodeName(caminho).constData(), modo), 0);
        }

        // Runs after the owner or mode has been changed, since the files had to be written first.
        const auto r = removeServidor(arquivo);
        QCOMPARE(int(r.resultado), resultado);
        if (resultado != int(Resultado::Removido))
            QVERIFY(!r.motivo.isEmpty());
        // The reason has to name the very path that was refused. Either form is accepted, because
        // the temporary folder may be reached through a symbolic link.
        if (!inseguro.isEmpty() && resultado != int(Resultado::Removido))
            QVERIFY2(r.motivo.contains(QFileInfo(caminho).canonicalFilePath()) || r.motivo.contains(caminho),
                     qPrintable(r.motivo));
        // Tells whether the uninstaller was started, whatever removeServidor reports.
        QCOMPARE(QFile::exists(gravado), executou);
    }

    // The program itself: the reason on standard error and a non-zero code.
    void programaSaiComCodigo()
    {
        QTemporaryDir tmp;
        QProcess p;
        // Starts from the present environment because setProcessEnvironment replaces the whole of
        // it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This file does not exist, so the first run finds no server.
        env.insert(QStringLiteral("VEK_REGISTRO"), tmp.path() + QStringLiteral("/nada.ini"));
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("VEK_TEST_BIN") + QStringLiteral("/Kelbrand"), {});
        QVERIFY(p.waitForFinished(30000));
        // The exit code of the program is the number of the result.
        QCOMPARE(p.exitCode(), int(Resultado::SemServidor));
        QVERIFY(p.readAllStandardError().contains("Kelbrand: "));

        const QString pasta = tmp.path() + QStringLiteral("/fb");
        escreveDesinstalador(pasta, tmp.path() + QStringLiteral("/execucao.txt"), 0);
        escreveRegistro(tmp.path() + QStringLiteral("/registro.ini"), registroCom(pasta));
        env.insert(QStringLiteral("VEK_REGISTRO"), tmp.path() + QStringLiteral("/registro.ini"));
        // The process keeps its own copy of the environment, so the changed one has to be set
        // again.
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("VEK_TEST_BIN") + QStringLiteral("/Kelbrand"), {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);

        // An installation folder others may write: refused with its code.
        QVERIFY(QFile::remove(tmp.path() + QStringLiteral("/execucao.txt")));
        // The record of the run before has just been deleted, so if it exists at the end, this
        // refused run has started the uninstaller.
        QVERIFY(QFile::setPermissions(pasta, QFile::permissions(pasta) | QFile::WriteOther));
        p.start(qEnvironmentVariable("VEK_TEST_BIN") + QStringLiteral("/Kelbrand"), {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), int(Resultado::DesinstaladorInseguro));
        QVERIFY(p.readAllStandardError().contains("Kelbrand: a pasta "));
        QVERIFY(!QFile::exists(tmp.path() + QStringLiteral("/execucao.txt")));
    }
};

// Starts a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestRemover)
#include "test_remover.moc"
