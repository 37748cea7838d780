// scripts/servidor-rede itself: the input it refuses before starting
// anything, a folder whose name holds SQL quotes, a start that fails, and the
// password it makes when the server machine has none of its own.
#include "ProgramaTeste.h"
#include "ServidorRede.h"
#include "platform/db/Conexao.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

using namespace vek;

namespace {

// The processes running with that server configuration root (the engine's
// FIREBIRD variable), read from /proc.
QList<int> processosDaRaiz(const QString &raiz)
{
    const QByteArray procurado = "FIREBIRD=" + QFile::encodeName(raiz);
    QList<int> pids;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        bool numero = false;
        const int pid = it.fileName().toInt(&numero);
        QFile ambiente(it.filePath() + QStringLiteral("/environ"));
        if (!numero || !ambiente.open(QIODevice::ReadOnly))
            continue;
        if (ambiente.readAll().split('\0').contains(procurado))
            pids << pid;
    }
    return pids;
}

// True once no process runs with the folder's server configuration (waits
// up to ten seconds for one that is ending).
bool semServidor(const QString &pasta)
{
    const QString raiz = pasta + QStringLiteral("/firebird-servidor");
    QDeadlineTimer prazo(10000);
    while (!processosDaRaiz(raiz).isEmpty()) {
        if (prazo.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

bool conecta(const QString &endereco, const QString &senha)
{
    db::ParametrosConexao p;
    p.banco = endereco;
    p.senha = senha;
    try {
        db::Conexao::abre(p);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Whatever a test started is stopped even when it fails half-way.
struct ParaNoFim {
    QString pasta;
    ~ParaNoFim() { rede::servidorRede({QStringLiteral("stop"), pasta}); }
};

} // namespace

class TestServidorRede : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // Refused before anything is written or started: nothing of the text
    // reaches the server's configuration.
    void entradasRecusadas_data()
    {
        QTest::addColumn<QStringList>("opcoes");
        QTest::addColumn<QString>("mensagem");
        const QString escuta = QStringLiteral("--escuta"), porta = QStringLiteral("--porta");
        const QString enderecoInvalido = QStringLiteral("endereço de escuta inválido");
        const QString portaInvalida = QStringLiteral("porta inválida");
        QTest::newRow("endereço com quebra de linha")
            << QStringList{escuta, QStringLiteral("127.0.0.1\nWireCrypt = Disabled")} << enderecoInvalido;
        QTest::newRow("endereço com ponto e vírgula") << QStringList{escuta, QStringLiteral("127.0.0.1;x")}
                                                      << enderecoInvalido;
        QTest::newRow("endereço com brancos") << QStringList{escuta, QStringLiteral("127.0.0.1 ")}
                                              << enderecoInvalido;
        QTest::newRow("octeto acima de 255") << QStringList{escuta, QStringLiteral("127.0.0.256")}
                                             << enderecoInvalido;
        QTest::newRow("octeto com zero à esquerda") << QStringList{escuta, QStringLiteral("127.0.0.01")}
                                                    << enderecoInvalido;
        QTest::newRow("porta zero") << QStringList{porta, QStringLiteral("0")} << portaInvalida;
        QTest::newRow("porta acima de 65535") << QStringList{porta, QStringLiteral("65536")} << portaInvalida;
        QTest::newRow("porta com quebra de linha") << QStringList{porta, QStringLiteral("3050\nx")} << portaInvalida;
        QTest::newRow("espera não numérica") << QStringList{QStringLiteral("--espera"), QStringLiteral("x")}
                                             << QStringLiteral("tempo de espera inválido");
    }
    void entradasRecusadas()
    {
        QFETCH(QStringList, opcoes);
        QFETCH(QString, mensagem);
        QTemporaryDir pasta;
        ParaNoFim fim{pasta.path()};
        QByteArray saida;
        const int codigo = rede::servidorRede(QStringList{QStringLiteral("start"), pasta.path(), QStringLiteral("--porta"),
                                                          QString::number(rede::portaLivre())}
                                                  + opcoes,
                                              &saida);
        QCOMPARE(codigo, 2);
        QVERIFY2(QString::fromUtf8(saida).contains(mensagem), saida.constData());
        QVERIFY(!QFileInfo::exists(pasta.path() + QStringLiteral("/firebird-servidor/firebird.conf")));
        QVERIFY(semServidor(pasta.path()));
    }

    // The folder's path goes into no SQL and no configuration: a name with
    // quotes and a semicolon creates nothing outside it, and the server runs.
    void pastaComAspasNoNome()
    {
        ProgramaTeste programa;
        QTemporaryDir fora;
        const QString pasta = fora.path() + QStringLiteral("/w';'");
        QVERIFY(QDir().mkpath(pasta));
        ParaNoFim fim{pasta};
        rede::Servidor servidor(pasta, programa.banco());
        QVERIFY2(servidor.iniciado(), servidor.saida().constData());
        QCOMPARE(QDir(fora.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("w';'")});
        QVERIFY(QFileInfo::exists(pasta + QStringLiteral("/firebird-servidor/security3.fdb")));
        QVERIFY(conecta(servidor.endereco(), rede::senha()));
        QVERIFY(!conecta(servidor.endereco(), QStringLiteral("errada")));
        QCOMPARE(servidor.para(), 0);
        QVERIFY(semServidor(pasta));
    }

    // A start that reports a failure leaves no server behind it (here the
    // server is given no time to answer).
    void partidaQueFalhaParaOServidor()
    {
        QTemporaryDir pasta;
        ParaNoFim fim{pasta.path()};
        QByteArray saida;
        const int codigo = rede::servidorRede({QStringLiteral("start"), pasta.path(), QStringLiteral("--porta"),
                                               QString::number(rede::portaLivre()), QStringLiteral("--escuta"),
                                               QStringLiteral("127.0.0.1"), QStringLiteral("--espera"),
                                               QStringLiteral("0")},
                                              &saida);
        QCOMPARE(codigo, 1);
        QVERIFY2(saida.contains("o servidor não atendeu na porta"), saida.constData());
        QVERIFY(semServidor(pasta.path()));
        QCOMPARE(rede::servidorRede({QStringLiteral("status"), pasta.path()}), 3);
        QVERIFY(!QFileInfo::exists(pasta.path() + QStringLiteral("/firebird-servidor/servidor.pid")));
    }

    // A port another program already listens on is refused before anything
    // starts: its answer would pass for the server's.
    void portaOcupada()
    {
        QTemporaryDir pasta;
        ParaNoFim fim{pasta.path()};
        QTcpServer outro;
        QVERIFY(outro.listen(QHostAddress::LocalHost));
        QByteArray saida;
        const int codigo = rede::servidorRede({QStringLiteral("start"), pasta.path(), QStringLiteral("--porta"),
                                               QString::number(outro.serverPort()), QStringLiteral("--escuta"),
                                               QStringLiteral("127.0.0.1")},
                                              &saida);
        QCOMPARE(codigo, 1);
        QVERIFY2(saida.contains("já está em uso por outro programa"), saida.constData());
        QVERIFY(semServidor(pasta.path()));
        QCOMPARE(rede::servidorRede({QStringLiteral("status"), pasta.path()}), 3);
    }

    // With no password of its own, the server never takes the installation
    // default: the first start makes one, writes it for the owner only and
    // shows it once; the default itself is refused.
    void senhaPropriaParaARede()
    {
        ProgramaTeste programa;
        const QString pasta = programa.pasta();
        ParaNoFim fim{pasta};
        const QString arquivo = pasta + QStringLiteral("/firebird/senha");
        QProcessEnvironment semSenha = QProcessEnvironment::systemEnvironment();
        semSenha.remove(QStringLiteral("VEKOFFLINE_SENHA_BANCO"));
        const int porta = rede::portaLivre();
        const QStringList partida{QStringLiteral("start"), pasta, QStringLiteral("--porta"), QString::number(porta),
                                  QStringLiteral("--escuta"), QStringLiteral("127.0.0.1")};
        const QString endereco = QStringLiteral("127.0.0.1/%1:%2").arg(porta).arg(programa.banco());

        QByteArray saida;
        QCOMPARE(rede::servidorRede(partida, &saida, semSenha), 0);
        QFile f(arquivo);
        QVERIFY2(f.open(QIODevice::ReadOnly), saida.constData());
        const QString senha = QString::fromUtf8(f.readLine()).trimmed();
        f.close();
        QVERIFY(senha.size() >= 20);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(arquivo).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        QVERIFY2(saida.contains(senha.toUtf8()) && saida.contains(arquivo.toUtf8()), saida.constData());
        QVERIFY(conecta(endereco, senha));
        QVERIFY(!conecta(endereco, QStringLiteral("plovetrin")));
        QCOMPARE(rede::servidorRede({QStringLiteral("stop"), pasta}), 0);

        // The next start uses it and does not show it again.
        QCOMPARE(rede::servidorRede(partida, &saida, semSenha), 0);
        QVERIFY2(!saida.contains(senha.toUtf8()), saida.constData());
        QVERIFY(conecta(endereco, senha));
        QCOMPARE(rede::servidorRede({QStringLiteral("stop"), pasta}), 0);

        // A password file others may read is not used, as in the program.
        QVERIFY(QFile::setPermissions(arquivo, QFile::permissions(arquivo) | QFile::ReadGroup | QFile::ReadOther));
        QCOMPARE(rede::servidorRede(partida, &saida, semSenha), 2);
        QVERIFY2(saida.contains("pode ser lido por outros usuários (permissões 0644)") && saida.contains("chmod 600"),
                 saida.constData());
        QVERIFY(semServidor(pasta));

        // The installation default, set explicitly, is refused.
        QProcessEnvironment padrao = semSenha;
        padrao.insert(QStringLiteral("VEKOFFLINE_SENHA_BANCO"), QStringLiteral("plovetrin"));
        QCOMPARE(rede::servidorRede(partida, &saida, padrao), 2);
        QVERIFY2(saida.contains("padrão da instalação") && saida.contains("VEKOFFLINE_SENHA_BANCO"), saida.constData());
        QVERIFY(semServidor(pasta));
    }
};

QTEST_GUILESS_MAIN(TestServidorRede)
#include "test_servidor_rede.moc"
