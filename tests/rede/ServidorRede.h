#pragma once
// The server machine of a network installation in a test: starts Debian's
// database server on a program folder with scripts/servidor-rede (loopback
// only, a free port) and stops it when the object goes. Terminals reach the
// database through endereco() with the password senha().
#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTcpServer>

namespace rede {

inline const QString &senha()
{
    static const QString s = QStringLiteral("senha-da-rede");
    return s;
}

// The environment of the script: the server's password.
inline QProcessEnvironment ambienteServidor()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VEKOFFLINE_SENHA_BANCO"), senha());
    return env;
}

// Runs scripts/servidor-rede with the arguments; its exit code (-1 when it
// crashed or did not end within a minute).
inline int servidorRede(const QStringList &args, QByteArray *saida = nullptr,
                        const QProcessEnvironment &env = ambienteServidor())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), QStringList{QStringLiteral(VEK_DIR_FONTES "/scripts/servidor-rede")} + args);
    if (!p.waitForFinished(60000))
        p.kill();
    if (saida)
        *saida = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

inline int portaLivre()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The environment of a terminal process: the server's password.
inline QProcessEnvironment ambienteTerminal()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VEKOFFLINE_SENHA_BANCO"), senha());
    return env;
}

class Servidor {
public:
    // pastaPrograma: the server machine's program folder; banco: its database;
    // escuta: the loopback address it listens on (another than 127.0.0.1
    // makes the program itself go through the server, as a terminal does).
    Servidor(const QString &pastaPrograma, const QString &banco, const QString &escuta = QStringLiteral("127.0.0.1"))
        : m_pasta(pastaPrograma), m_porta(portaLivre()), m_escuta(escuta)
    {
        m_endereco = QStringLiteral("%1/%2:%3").arg(escuta).arg(m_porta).arg(QDir(banco).absolutePath());
        m_iniciado = servidorRede({QStringLiteral("start"), m_pasta, QStringLiteral("--porta"),
                                   QString::number(m_porta), QStringLiteral("--escuta"), escuta},
                                  &m_saida) == 0;
    }
    ~Servidor() { para(); }
    Servidor(const Servidor &) = delete;
    Servidor &operator=(const Servidor &) = delete;

    bool iniciado() const { return m_iniciado; }
    QByteArray saida() const { return m_saida; }
    int porta() const { return m_porta; }
    QString escuta() const { return m_escuta; }
    QString endereco() const { return m_endereco; }
    bool ativo() const { return servidorRede({QStringLiteral("status"), m_pasta}) == 0; }
    // The exit code of the stop (0 when it stopped); a second call does nothing.
    int para()
    {
        if (!m_iniciado)
            return 0;
        m_iniciado = false;
        return servidorRede({QStringLiteral("stop"), m_pasta});
    }

private:
    QString m_pasta;
    int m_porta;
    QString m_escuta;
    QString m_endereco;
    QByteArray m_saida;
    bool m_iniciado = false;
};

} // namespace rede
