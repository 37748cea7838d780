#include "ProgramaTeste.h"
#include "ServidorFirebird.h"
#include "core/EncerraPrograma.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/MarcadorReinicio.h"
#include "platform/system/Rede.h"
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <sys/stat.h>

using namespace vek;
using namespace Qt::StringLiterals;

namespace {

// A server on a loopback address that answers every connect packet with the
// wire protocol's refusal (op_reject), as a server that will not take this
// client does.
class ServidorQueRecusa {
public:
    explicit ServidorQueRecusa(const QString &ip)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, ip.toLatin1().constData(), &a.sin_addr);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_fd, 4) != 0)
            qFatal("ServidorQueRecusa: %s", strerror(errno));
        socklen_t n = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &n);
        m_porta = ntohs(a.sin_port);
        m_laco = std::thread([this] {
            for (;;) {
                const int c = ::accept(m_fd, nullptr, nullptr);
                if (c < 0)
                    return; // closed
                char pacote[4096];
                if (::recv(c, pacote, sizeof pacote, 0) > 0) {
                    const unsigned char opReject[4] = {0, 0, 0, 4};
                    ::send(c, opReject, sizeof opReject, MSG_NOSIGNAL);
                }
                ::close(c);
            }
        });
    }
    ~ServidorQueRecusa()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_laco.join();
    }
    quint16 porta() const { return m_porta; }

private:
    int m_fd = -1;
    quint16 m_porta = 0;
    std::thread m_laco;
};

} // namespace

class TestDmPrincipal : public QObject {
    Q_OBJECT

    // Creates the module and expects it to end the program after one message.
    static dialogs::Mensagem criaEsperandoFim(int codigo)
    {
        dialogs::DialogosRoteirizados roteiro;
        try {
            TdmPrincipal dm;
        } catch (const EncerraPrograma &fim) {
            if (fim.codigo() != codigo || roteiro.mostradas().size() != 1)
                return {};
            return roteiro.mostradas().first();
        }
        return {};
    }

    static qint64 conta(TdmPrincipal &dm, const QString &sql)
    {
        return dm.RetornaValorConsulta(sql, -1).inteiro();
    }

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // First start: the INI is written with this machine as the server and the
    // database under Dados/, opened locally.
    void primeiroInicioNoServidor()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        QVERIFY(dm.Conectado());
        QVERIFY(roteiro.mostradas().isEmpty());
        QCOMPARE(dm.ParametroBanco(), QDir::toNativeSeparators(p.banco()));
        QCOMPARE(GetValoresIni(p.ini(), "Parametros", "IpServidor"), sys::ipMaquina());
        QCOMPARE(dm.RetornaValorConsulta("SELECT VALOR FROM PARAMETROS WHERE CAMPO = 'Versao'", "").texto(),
                 QStringLiteral("1.04.01"));
        QVERIFY(QFile::exists(p.log()));
        QCOMPARE(dialogs::tituloAplicacao(), QStringLiteral("'"));
    }

    // A terminal reaches the server as address/port:path, with no blanks.
    void terminalAtravesDoServidor()
    {
        ProgramaTeste p;
        ServidorFirebird servidor(QStringLiteral("outra-senha"), QStringLiteral("127.0.0.2"));
        QString erro;
        QVERIFY2(servidor.inicia(&erro), qPrintable(erro));
        p.escreveIni("127.0.0.2", QString::number(servidor.porta()), p.banco());
        qputenv("VEKOFFLINE_SENHA_BANCO", "outra-senha");
        {
            dialogs::DialogosRoteirizados roteiro;
            TdmPrincipal dm;
            QCOMPARE(dm.ParametroBanco(), QStringLiteral("127.0.0.2/%1:%2").arg(servidor.porta()).arg(p.banco()));
            QCOMPARE(dm.RetornaValorConsulta("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS "
                                             "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION", "")
                         .texto().trimmed(),
                     QStringLiteral("TCPv4"));
            QVERIFY(dm.TestaConexao("127.0.0.2", QString::number(servidor.porta()), p.banco()));
            QVERIFY(!dm.TestaConexao("127.0.0.2", QString::number(servidor.porta()), p.pasta() + "/nada.fdb"));
        }
        qunsetenv("VEKOFFLINE_SENHA_BANCO");
        servidor.para();
        const QByteArray log = p.leArquivo("VEKOffline.log");
        QVERIFY(log.contains("[{1F1C81C0-9483-4E8A-97E8-B49A227213D3}]"));
        QVERIFY(!log.contains("outra-senha")); // the password never reaches the log
    }

    void loopbackContaComoEstaMaquina_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::newRow("127.0.0.1") << "127.0.0.1";
        QTest::newRow("localhost") << "localhost";
    }
    void loopbackContaComoEstaMaquina()
    {
        QFETCH(QString, ip);
        ProgramaTeste p;
        p.escreveIni(ip);
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        QCOMPARE(dm.ParametroBanco(), QDir::toNativeSeparators(p.banco()));
    }

    void transacoes()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        // without a transaction: nothing happens, nothing is raised
        dm.ConfirmaTransacao();
        dm.CancelaTransacao();
        QVERIFY(!dm.TransacaoAtiva());

        auto insere = [&](const QString &campo) {
            ConsultaPrincipal q(dm, "INSERT INTO PARAMETROS (CAMPO, VALOR) VALUES (:CAMPO, 'x')");
            q.define("CAMPO", campo);
            q.executa();
        };
        // starting a second transaction rolls back the first's work
        dm.IniciaTransacao();
        insere("A");
        dm.IniciaTransacao();
        insere("B");
        dm.ConfirmaTransacao();
        QCOMPARE(conta(dm, "SELECT COUNT(*) FROM PARAMETROS WHERE CAMPO IN ('A', 'B')"), 1);
        QCOMPARE(conta(dm, "SELECT COUNT(*) FROM PARAMETROS WHERE CAMPO = 'B'"), 1);

        dm.IniciaTransacao();
        insere("C");
        dm.CancelaTransacao();
        QCOMPARE(conta(dm, "SELECT COUNT(*) FROM PARAMETROS WHERE CAMPO = 'C'"), 0);

        // a statement outside a transaction commits on its own: another
        // attachment sees it at once
        insere("D");
        auto outra = db::Conexao::abre({p.banco()});
        auto t = outra->iniciaTransacao();
        db::Consulta q(*t, "SELECT COUNT(*) FROM PARAMETROS WHERE CAMPO = 'D'");
        q.executa();
        QVERIFY(q.proxima());
        QCOMPARE(q.valor(0).inteiro(), 1);
    }

    void consultas()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        QCOMPARE(dm.RetornaValorConsulta("SELECT VALOR FROM PARAMETROS WHERE CAMPO = 'nada'", 42).inteiro(), 42);
        db::Conexao &c = dm.MainConnection();
        {
            auto t = c.iniciaTransacao();
            c.executaDireto("CREATE GENERATOR GEN_TESTE", *t);
            t->commit();
        }
        QCOMPARE(dm.RetornaProximoCodigo("GEN_TESTE"), 1);
        QCOMPARE(dm.RetornaProximoCodigo("GEN_TESTE"), 2);
        QVERIFY_THROWS_EXCEPTION(db::Erro, dm.RetornaProximoCodigo("GEN_TESTE,1) FROM RDB$DATABASE UNION SELECT 1"));
        QVERIFY_THROWS_EXCEPTION(db::Erro, dm.RetornaProximoCodigo("GEN_NAO_EXISTE"));
        dm.SetCodEmitenteAtual("9999999999");
        dm.SetCodUsuarioLogado("7");
        QCOMPARE(dm.CodEmitenteAtual(), QStringLiteral("9999999999"));
        QCOMPARE(dm.CodUsuarioLogado(), QStringLiteral("7"));
    }

    // The work given to the module runs once, on this thread and given the
    // module itself, while the engine attaches on another; the attachment
    // then serves this thread.
    void trabalhoDuranteConexao()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        int vezes = 0;
        bool nesteThread = false;
        const TdmPrincipal *recebido = nullptr;
        TdmPrincipal dm([&](TdmPrincipal &d) {
            ++vezes;
            nesteThread = QThread::currentThread() == qApp->thread();
            recebido = &d;
        });
        QCOMPARE(vezes, 1);
        QVERIFY(nesteThread);
        QCOMPARE(recebido, &dm);
        QVERIFY(conta(dm, "SELECT COUNT(*) FROM PARAMETROS") > 0);
        QVERIFY(roteiro.mostradas().isEmpty());
    }

    // With work beside the attach, a start that cannot connect is refused as
    // usual. The attach's thread starts before the settings are read:
    // settings that fail end it without an attach and the work never runs;
    // an attach that fails leaves the work done.
    void trabalhoSemConexao_data()
    {
        QTest::addColumn<bool>("iniIlegivel");
        QTest::addColumn<int>("vezes");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("INI ilegível") << true << 0 << QStringLiteral("Erro na abertura do arquivo INI : ");
        QTest::newRow("base inexistente") << false << 1 << QStringLiteral("Erro na abertura da base: ");
    }

    void trabalhoSemConexao()
    {
        QFETCH(bool, iniIlegivel);
        QFETCH(int, vezes);
        QFETCH(QString, mensagem);
        ProgramaTeste p;
        if (iniIlegivel) {
            QVERIFY(QDir().mkpath(p.ini())); // a folder where the file should be
        } else {
            QFile::remove(p.banco());
            p.escreveIni(sys::ipMaquina(), "1", "/nao/existe/VEKOFFLINE.GDB");
        }
        dialogs::DialogosRoteirizados roteiro;
        int feitas = 0;
        QVERIFY_THROWS_EXCEPTION(EncerraPrograma, TdmPrincipal([&](TdmPrincipal &) { ++feitas; }));
        QCOMPARE(feitas, vezes);
        QCOMPARE(roteiro.mostradas().size(), 1);
        QVERIFY2(roteiro.mostradas()[0].texto.startsWith(mensagem), qPrintable(roteiro.mostradas()[0].texto));
    }

    // Only user attachments count (the engine lists its own too).
    void outrasConexoes()
    {
        ProgramaTeste p;
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        int n = -1;
        QVERIFY(!dm.ExistemOutrasConexoes(&n));
        QCOMPARE(n, 0);
        {
            auto outra = db::Conexao::abre({p.banco()});
            QVERIFY(dm.ExistemOutrasConexoes(&n));
            QCOMPARE(n, 1);
        }
        QVERIFY(!dm.ExistemOutrasConexoes(&n));
        QVERIFY(dm.Conectado());
    }

    void reinicioPendente()
    {
        ProgramaTeste p;
        QVERIFY(sys::MarcadorReinicio::cria(p.pasta()));
        const dialogs::Mensagem m = criaEsperandoFim(CodigoSaida::InicioRecusado);
        QCOMPARE(m.texto, QStringLiteral("É necessário REINICIAR o computador para a utilização do sistema."));
        QCOMPARE(m.tipo, dialogs::Tipo::Informacao);
        QVERIFY(!QFile::exists(p.ini())); // ended before connecting
    }

    // A marker of an earlier boot no longer holds the program back.
    void marcadorDeOutroBoot()
    {
        ProgramaTeste p;
        QVERIFY(sys::MarcadorReinicio::cria(p.pasta(), "boot-antigo"));
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        QVERIFY(dm.Conectado());
    }

    void iniIlegivel()
    {
        ProgramaTeste p;
        QVERIFY(QDir().mkpath(p.ini())); // a folder where the file should be
        const dialogs::Mensagem m = criaEsperandoFim(CodigoSaida::InicioRecusado);
        QVERIFY2(m.texto.startsWith(QStringLiteral("Erro na abertura do arquivo INI : \n\r\n\r")), qPrintable(m.texto));
        QVERIFY(m.texto.size() > 40);
        QCOMPARE(m.tipo, dialogs::Tipo::Erro);
        QVERIFY(p.leArquivo("VEKOffline.log").contains("[{7AC388C0-3FE9-4CE5-92A3-B9C100A8FACE}]"));
    }

    // A password file that others may read is refused, named with the
    // command that mends it; made private, it is used.
    void senhaLegivelPorOutrosRecusada_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("recusada");
        QTest::newRow("0644") << 0644 << true;
        QTest::newRow("0640") << 0640 << true;
        QTest::newRow("0604") << 0604 << true;
        QTest::newRow("0600") << 0600 << false;
        QTest::newRow("0400") << 0400 << false;
    }
    void senhaLegivelPorOutrosRecusada()
    {
        QFETCH(int, modo);
        QFETCH(bool, recusada);
        ProgramaTeste p;
        const QString senha = p.pasta() + QStringLiteral("/firebird/senha");
        QVERIFY(QDir().mkpath(p.pasta() + QStringLiteral("/firebird")));
        {
            QFile f(senha);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("senha-do-arquivo\n");
        }
        QCOMPARE(::chmod(QFile::encodeName(senha).constData(), mode_t(modo)), 0);
        if (!recusada) {
            dialogs::DialogosRoteirizados roteiro;
            TdmPrincipal dm;
            QVERIFY(dm.Conectado());
            QVERIFY(roteiro.mostradas().isEmpty());
            return;
        }
        const dialogs::Mensagem m = criaEsperandoFim(CodigoSaida::InicioRecusado);
        QVERIFY2(m.texto.startsWith(QStringLiteral("Erro na abertura da base: \n\r\n\rO arquivo ") + senha +
                                    QStringLiteral(" guarda uma senha e pode ser lido por outros usuários (permissões 0") +
                                    QString::number(modo, 8) + QStringLiteral(")")),
                 qPrintable(m.texto));
        QVERIFY2(m.texto.endsWith(QStringLiteral("chmod 600 '") + senha + QStringLiteral("'")), qPrintable(m.texto));
        const QByteArray log = p.leArquivo("VEKOffline.log");
        QVERIFY(log.contains("[{825F84EF-50D0-4E9F-BF84-385B5AF42153}]"));
        QVERIFY(!log.contains("senha-do-arquivo"));
    }

    // A link planted as the INI is neither read nor written through: the
    // start ends with the INI message and the link's target stays as it was.
    void iniLinkSimbolicoRecusado()
    {
        ProgramaTeste p;
        QTemporaryDir outro;
        const QString alvo = outro.filePath(QStringLiteral("alvo.ini"));
        {
            QFile f(alvo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Parametros]\r\nIpServidor=127.0.0.1\r\n");
        }
        QVERIFY(QFile::link(alvo, p.ini()));
        const dialogs::Mensagem m = criaEsperandoFim(CodigoSaida::InicioRecusado);
        QVERIFY2(m.texto.startsWith(QStringLiteral("Erro na abertura do arquivo INI : \n\r\n\r")), qPrintable(m.texto));
        QVERIFY2(m.texto.contains(QStringLiteral("é um link simbólico")), qPrintable(m.texto));
        QFile f(alvo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("[Parametros]\r\nIpServidor=127.0.0.1\r\n"));
        QVERIFY(QFileInfo(p.ini()).isSymLink());
    }

    // An INI that exists but lacks what the connection needs says so (and
    // which keys), instead of failing later on a path made of nothing; a
    // port that is not a port is named. The file is left as it was.
    void iniSemChaves_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("porta"); // written over the default file when conteudo is empty
        QTest::addColumn<QStringList>("esperados");
        QTest::newRow("vazio") << QByteArray("") << QString()
                               << QStringList{"não tem as chaves necessárias à conexão", "Database (seção [Caminho Banco])",
                                              "IpServidor (seção [Parametros])"};
        QTest::newRow("binário") << QByteArray("\x00\x01\xfe\xff\x89PNG\r\n\x1a\n\x00\x00", 14) << QString()
                                 << QStringList{"Database (seção [Caminho Banco])", "IpServidor (seção [Parametros])"};
        QTest::newRow("só o servidor") << QByteArray("[Parametros]\r\nIpServidor=127.0.0.2\r\n") << QString()
                                       << QStringList{"Database (seção [Caminho Banco])", "Porta (seção [Parametros])"};
        QTest::newRow("porta com letras") << QByteArray() << "30a50"
                                          << QStringList{"A porta \"30a50\" do arquivo", "número de 1 a 65535"};
        QTest::newRow("porta fora do intervalo") << QByteArray() << "70000" << QStringList{"A porta \"70000\""};
        QTest::newRow("porta zero") << QByteArray() << "0" << QStringList{"A porta \"0\""};
        QTest::newRow("porta com sinal") << QByteArray() << "+3050" << QStringList{"A porta \"+3050\""};
    }
    void iniSemChaves()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, porta);
        QFETCH(QStringList, esperados);
        ProgramaTeste p;
        if (!porta.isEmpty()) {
            p.escreveIni(QStringLiteral("127.0.0.2"), porta, p.banco());
        } else {
            QFile f(p.ini());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conteudo);
        }
        const QByteArray iniAntes = p.leArquivo("VEKOFFLINE.ini");
        const dialogs::Mensagem m = criaEsperandoFim(CodigoSaida::InicioRecusado);
        QVERIFY2(m.texto.startsWith(QStringLiteral("Erro na abertura do arquivo INI : \n\r\n\r")), qPrintable(m.texto));
        for (const QString &e : esperados)
            QVERIFY2(m.texto.contains(e), qPrintable(m.texto));
        QVERIFY2(m.texto.contains(p.ini()), qPrintable(m.texto));
        QCOMPARE(m.tipo, dialogs::Tipo::Erro);
        QCOMPARE(p.leArquivo("VEKOFFLINE.ini"), iniAntes);
    }

    // The server machine opens the file itself: its port is never used, so
    // a bad one there does not stop the start.
    void portaIgnoradaNoServidor()
    {
        ProgramaTeste p;
        p.escreveIni(QStringLiteral("127.0.0.1"), QStringLiteral("abc"));
        dialogs::DialogosRoteirizados roteiro;
        TdmPrincipal dm;
        QVERIFY(dm.Conectado());
        QVERIFY(roteiro.mostradas().isEmpty());
    }

    void tempoLimiteConexao_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("segundos");
        QTest::newRow("ausente") << "" << 15;
        QTest::newRow("valor") << " 30 " << 30;
        QTest::newRow("letras") << "dez" << 15;
        QTest::newRow("zero") << "0" << 15;
        QTest::newRow("demais") << "3601" << 15;
    }
    void tempoLimiteConexao()
    {
        QFETCH(QString, texto);
        QFETCH(int, segundos);
        QCOMPARE(TempoLimiteConexao(texto), segundos);
    }

    // A start that cannot open the database says why in Portuguese and what
    // to do; the engine's own (English) text goes to the log only.
    void bancoInacessivel_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("recusa"); // a server there that refuses the connection
        QTest::addColumn<QString>("explica");
        QTest::addColumn<QString>("motor"); // the engine's text, in the log
        QTest::newRow("primeiro início sem base") << sys::ipMaquina() << "/nao/existe/VEKOFFLINE.GDB" << false
                                                  << "Não foi possível abrir a base de dados \"/nao/existe/"
                                                     "VEKOFFLINE.GDB\": o arquivo não existe"
                                                  << "I/O error during \"open\" operation";
        QTest::newRow("servidor sem resposta") << "127.0.0.3" << "/srv/VEKOFFLINE.GDB" << false
                                               << "Não foi possível falar com o servidor da base de dados \"127.0.0.3\""
                                               << "Unable to complete network request";
        QTest::newRow("servidor recusa a conexão") << "127.0.0.2" << "/srv/VEKOFFLINE.GDB" << true
                                                   << "O servidor da base de dados recusou a conexão."
                                                   << "connection rejected by remote interface";
    }
    void bancoInacessivel()
    {
        QFETCH(QString, ip);
        QFETCH(QString, database);
        QFETCH(bool, recusa);
        QFETCH(QString, explica);
        QFETCH(QString, motor);
        ProgramaTeste p;
        QFile::remove(p.banco());
        std::optional<ServidorQueRecusa> servidor;
        if (recusa)
            servidor.emplace(ip);
        p.escreveIni(ip, servidor ? QString::number(servidor->porta()) : u"1"_s, database); // port 1: nobody listens
        const QByteArray iniAntes = p.leArquivo("VEKOFFLINE.ini");
        const dialogs::Mensagem m = criaEsperandoFim(CodigoSaida::InicioRecusado);
        QVERIFY2(m.texto.startsWith(QStringLiteral("Erro na abertura da base: \n\r\n\r") + explica), qPrintable(m.texto));
        QVERIFY2(m.texto.contains(u"VEKOFFLINE.ini"_s), qPrintable(m.texto)); // where to look
        QVERIFY2(!m.texto.contains(motor), qPrintable(m.texto));
        QCOMPARE(m.tipo, dialogs::Tipo::Erro);
        const QByteArray log = p.leArquivo("VEKOffline.log");
        QVERIFY(log.contains("[{825F84EF-50D0-4E9F-BF84-385B5AF42153}]"));
        QVERIFY2(log.contains(motor.toUtf8()), log.constData());
        QCOMPARE(p.leArquivo("VEKOFFLINE.ini"), iniAntes); // nothing lost or rewritten
    }
};

QTEST_MAIN(TestDmPrincipal)
#include "test_dmprincipal.moc"
