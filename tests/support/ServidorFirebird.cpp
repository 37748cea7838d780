/*
 * Runs a private Firebird server for a test. inicia() picks a port, writes firebird.conf into a
 * root under the temporary folder, creates the security database and its SYSDBA user with isql-fb,
 * then starts the server and polls until a connection succeeds. The tools and the server share one
 * environment, so they work on the same root and lock folder. The port exists only once inicia()
 * has chosen it, so endereco() is meaningful after that call; the destructor stops the process
 * through para().
 */
#include "ServidorFirebird.h"
#include "platform/db/AmbienteFirebird.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

ServidorFirebird::ServidorFirebird(QString senha, QString enderecoEscuta)
    : m_senha(std::move(senha)), m_escuta(std::move(enderecoEscuta)) {}

ServidorFirebird::~ServidorFirebird() { para(); }

QString ServidorFirebird::endereco(const QString &caminhoAbsoluto) const
{
    return QStringLiteral("%1/%2:%3").arg(m_escuta).arg(m_porta).arg(caminhoAbsoluto);
}

bool ServidorFirebird::inicia(QString *erro)
{
    auto falha = [&](const QString &m) {
        if (erro)
            *erro = m;
        return false;
    };
    {
        // Port 0 lets the system choose a free port. The inner block closes this probe before the
        // server has to bind the same number.
        QTcpServer livre;
        if (!livre.listen(QHostAddress(m_escuta), 0))
            return falha("sem porta livre");
        m_porta = livre.serverPort();
    }
    const vek::db::RaizFirebird raiz = vek::db::preparaRaizFirebird(m_pasta.path());
    const QString seguranca = QDir(m_pasta.path()).filePath("security3.fdb");
    QFile conf(QDir(raiz.raiz).filePath("firebird.conf"));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return falha("firebird.conf");
    conf.write(QStringLiteral("ServerMode = SuperClassic\n"
                              "RemoteBindAddress = %3\n"
                              "RemoteServicePort = %1\n"
                              "SecurityDatabase = %2\n"
                              "UdfAccess = None\n")
                   .arg(m_porta)
                   .arg(seguranca)
                   .arg(m_escuta)
                   .toUtf8());
    conf.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FIREBIRD", raiz.raiz);
    env.insert("FIREBIRD_LOCK", raiz.trava);
    // Firebird tools take default credentials from these two variables, so values set in the
    // caller's shell must not reach them.
    env.remove("ISC_USER");
    env.remove("ISC_PASSWORD");

    // The security database gets its administrator through the tools, as the
    // engine of this test process does not know this root.
    auto isql = [&](const QString &alvo, const QString &sql) {
        QProcess p;
        p.setProcessEnvironment(env);
        QStringList args{"-q"};
        // With no target isql starts unconnected, since CREATE DATABASE names its own file;
        // otherwise it connects to the target as SYSDBA.
        if (!alvo.isEmpty())
            args << "-user" << "SYSDBA" << alvo;
        p.start("isql-fb", args);
        p.write(sql.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(30000);
        // Exit code 0 is not enough: anything but white space on standard error also counts as
        // failure.
        return p.exitCode() == 0 && p.readAllStandardError().trimmed().isEmpty();
    };
    if (!isql({}, QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA';\n").arg(seguranca)))
        return falha("security3.fdb");
    if (!isql(seguranca, QStringLiteral("CREATE USER SYSDBA PASSWORD '%1';\nCOMMIT;\n").arg(m_senha)))
        return falha("usuário SYSDBA");

    m_proc.setProcessEnvironment(env);
    m_proc.setProcessChannelMode(QProcess::MergedChannels);
    m_proc.start("/usr/sbin/firebird", {});
    if (!m_proc.waitForStarted(10000))
        return falha("o servidor não iniciou");
    QDeadlineTimer prazo(10000);
    while (!prazo.hasExpired()) {
        QTcpSocket s;
        s.connectToHost(QHostAddress(m_escuta), quint16(m_porta));
        if (s.waitForConnected(100))
            return true;
        // A server that died early is reported at once with its merged output, without waiting out
        // the ten seconds.
        if (m_proc.state() != QProcess::Running)
            return falha("o servidor terminou: " + QString::fromLocal8Bit(m_proc.readAll()));
        QThread::msleep(20);
    }
    return falha("o servidor não atendeu na porta");
}

void ServidorFirebird::para()
{
    // Makes a second call harmless, such as the destructor's after an explicit para().
    if (m_proc.state() == QProcess::NotRunning)
        return;
    m_proc.terminate();
    if (!m_proc.waitForFinished(10000)) {
        m_proc.kill();
        m_proc.waitForFinished(5000);
    }
}
