// The remover against a fake uninstaller that records its arguments and its
// working folder.
#include "remover/Remocao.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vek::remocao;

namespace {

// Writes an executable script that records "$@" and its working folder.
void escreveDesinstalador(const QString &pasta, const QString &registroExecucao, int codigo)
{
    QDir().mkpath(pasta);
    QFile f(pasta + QStringLiteral("/unins000.exe"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$#\" \"$@\" > '%1'\nexit %2\n")
                .arg(registroExecucao)
                .arg(codigo)
                .toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void escreveRegistro(const QString &arquivo, const QByteArray &conteudo)
{
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

QByteArray registroCom(const QString &pasta)
{
    return "[Software\\Firebird Project\\Firebird Server\\Instances]\r\nDefaultInstance=" + pasta.toUtf8() + "\r\n";
}

} // namespace

class TestRemover : public QObject {
    Q_OBJECT

private slots:
    void caminhoDoDesinstalador_data()
    {
        QTest::addColumn<QString>("pasta");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("sem separador") << "/opt/fb" << "/opt/fb/unins000.exe";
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
        const QString gravado = tmp.path() + QStringLiteral("/execucao.txt");
        escreveDesinstalador(pasta, gravado, 0);
        const QString registro = tmp.path() + QStringLiteral("/registro.ini");
        escreveRegistro(registro, registroCom(pasta));

        const auto r = removeServidor(registro);
        QCOMPARE(int(r.resultado), int(Resultado::Removido));
        QCOMPARE(r.programa, tmp.path() + QStringLiteral("/Firebird Server 3/unins000.exe"));
        QFile f(gravado);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(linhas, (QStringList{QStringLiteral("/"), QStringLiteral("1"), QStringLiteral("/silent")}));
    }

    // Every way of not removing: nothing runs, and the result says why.
    void naoRemove_data()
    {
        QTest::addColumn<QByteArray>("registro");
        QTest::addColumn<bool>("comDesinstalador");
        QTest::addColumn<int>("codigoDesinstalador");
        QTest::addColumn<bool>("gravavelPorOutros");
        QTest::addColumn<int>("resultado");
        QTest::addColumn<bool>("executou");
        const QByteArray ok = "@PASTA@";
        QTest::newRow("sem arquivo") << QByteArray() << true << 0 << false << int(Resultado::SemServidor) << false;
        QTest::newRow("sem chave") << QByteArray("[Outra]\r\nDefaultInstance=@PASTA@\r\n") << true << 0 << false
                                   << int(Resultado::SemServidor) << false;
        QTest::newRow("valor vazio") << QByteArray("[Software\\Firebird Project\\Firebird Server\\Instances]\r\nDefaultInstance=\r\n")
                                     << true << 0 << false << int(Resultado::SemServidor) << false;
        QTest::newRow("sem desinstalador") << ok << false << 0 << false << int(Resultado::NaoIniciado) << false;
        QTest::newRow("desinstalador falha") << ok << true << 3 << false << int(Resultado::FalhaDesinstalador) << true;
        QTest::newRow("registro alterável por outros") << ok << true << 0 << true << int(Resultado::RegistroInseguro) << false;
    }
    void naoRemove()
    {
        QFETCH(QByteArray, registro);
        QFETCH(bool, comDesinstalador);
        QFETCH(int, codigoDesinstalador);
        QFETCH(bool, gravavelPorOutros);
        QFETCH(int, resultado);
        QFETCH(bool, executou);

        QTemporaryDir tmp;
        const QString pasta = tmp.path() + QStringLiteral("/fb");
        const QString gravado = tmp.path() + QStringLiteral("/execucao.txt");
        if (comDesinstalador)
            escreveDesinstalador(pasta, gravado, codigoDesinstalador);
        else
            QDir().mkpath(pasta);
        const QString arquivo = tmp.path() + QStringLiteral("/registro.ini");
        if (registro == "@PASTA@")
            registro = registroCom(pasta);
        registro.replace("@PASTA@", pasta.toUtf8());
        if (!registro.isEmpty())
            escreveRegistro(arquivo, registro);
        if (gravavelPorOutros)
            QFile::setPermissions(arquivo, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);

        const auto r = removeServidor(arquivo);
        QCOMPARE(int(r.resultado), resultado);
        QVERIFY(!r.motivo.isEmpty());
        QCOMPARE(QFile::exists(gravado), executou);
    }

    // The program itself: the reason on standard error and a non-zero code.
    void programaSaiComCodigo()
    {
        QTemporaryDir tmp;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VEK_REGISTRO"), tmp.path() + QStringLiteral("/nada.ini"));
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("VEK_TEST_BIN") + QStringLiteral("/Kelbrand"), {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), int(Resultado::SemServidor));
        QVERIFY(p.readAllStandardError().contains("Kelbrand: "));

        const QString pasta = tmp.path() + QStringLiteral("/fb");
        escreveDesinstalador(pasta, tmp.path() + QStringLiteral("/execucao.txt"), 0);
        escreveRegistro(tmp.path() + QStringLiteral("/registro.ini"), registroCom(pasta));
        env.insert(QStringLiteral("VEK_REGISTRO"), tmp.path() + QStringLiteral("/registro.ini"));
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("VEK_TEST_BIN") + QStringLiteral("/Kelbrand"), {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRemover)
#include "test_remover.moc"
