#include "platform/system/InstanciaUnica.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vek::sys {

namespace {

const QByteArray kPedido = "ativar\n";
const QByteArray kResposta = "ok\n";

QString caminhoSocket()
{
    return InstanciaUnica::caminhoBase() + QStringLiteral(".sock");
}

} // namespace

InstanciaUnica::InstanciaUnica(QObject *parent)
    : QObject(parent)
{
}

InstanciaUnica::~InstanciaUnica()
{
    if (m_servidor)
        m_servidor->close();
    if (m_trava >= 0)
        ::close(m_trava); // releases the lock; the file stays for the next start
}

bool InstanciaUnica::pastaPrivada(const QString &pasta, bool ajusta)
{
    if (pasta.isEmpty())
        return false;
    const QByteArray nome = QFile::encodeName(pasta);
    struct stat st {};
    if (::lstat(nome.constData(), &st) != 0) {
        if (errno != ENOENT || !ajusta)
            return false;
        const QString pai = QFileInfo(pasta).absolutePath();
        if (pai != pasta && !QFileInfo(pai).isDir() && !QDir().mkpath(pai))
            return false;
        if (::mkdir(nome.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(nome.constData(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 022) != 0 && (!ajusta || ::chmod(nome.constData(), 0700) != 0))
        return false;
    return true;
}

QString InstanciaUnica::pastaExecucao()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The session's runtime folder is the user's own; it is only checked here.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg) && pastaPrivada(xdg, false))
        return QDir(xdg).absolutePath();
    // A fixed name in the shared temporary folder, but a folder of our own:
    // another user who takes the name first is passed by, never obeyed.
    const QString temp = QDir(QDir::tempPath()).filePath(QStringLiteral("VEKOFFLINE-%1").arg(::getuid()));
    if (pastaPrivada(temp))
        return temp;
    const QString casa = QDir(QDir::homePath()).filePath(QStringLiteral(".cache/VEKOFFLINE/execucao"));
    if (pastaPrivada(casa))
        return casa;
    return QString();
}

QString InstanciaUnica::caminhoBase()
{
    const QString pasta = pastaExecucao();
    if (pasta.isEmpty())
        return QString();
    return QDir(pasta).filePath(QStringLiteral("VEKOfflineAppMutex-%1").arg(::getuid()));
}

bool InstanciaUnica::adquire()
{
    if (m_trava >= 0)
        return true;

    const QString base = caminhoBase();
    if (base.isEmpty()) {
        qWarning("InstanciaUnica: nenhuma pasta privada para a trava; seguindo como primeira instância");
        return true;
    }
    const QString trava = base + QStringLiteral(".lock");
    const int fd = ::open(QFile::encodeName(trava).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // The lock cannot be created at all: run anyway, only without the
        // single-instance guard.
        qWarning("InstanciaUnica: trava %s não pôde ser criada (%s); seguindo como primeira instância",
                 qPrintable(trava), strerror(errno));
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return false;
        qWarning("InstanciaUnica: trava %s: %s; seguindo como primeira instância", qPrintable(trava), strerror(e));
        return true;
    }
    m_trava = fd;
    // For whoever looks at the file; the lock alone decides. Written over
    // the last run's id and cut after it, never emptied first: emptying a
    // file written moments ago makes the file system write it out at once.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    struct stat st {};
    if (::pwrite(fd, pid.constData(), size_t(pid.size()), 0) == pid.size() && ::fstat(fd, &st) == 0
        && st.st_size > pid.size())
        (void)!::ftruncate(fd, pid.size());

    // We hold the lock, so any socket file left there belongs to a dead process.
    QLocalServer::removeServer(caminhoSocket());
    m_servidor = new QLocalServer(this);
    connect(m_servidor, &QLocalServer::newConnection, this, &InstanciaUnica::atendeConexao);
    // The socket is born this user's alone (0700), in a folder nobody else
    // may write: no temporary folder and rename, as Qt's own option does it.
    const mode_t mascara = ::umask(077);
    const bool ouvindo = m_servidor->listen(caminhoSocket());
    ::umask(mascara);
    if (!ouvindo)
        qWarning("InstanciaUnica: socket %s: %s", qPrintable(caminhoSocket()),
                 qPrintable(m_servidor->errorString()));
    return true;
}

void InstanciaUnica::atendeConexao()
{
    while (QLocalSocket *s = m_servidor->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            if (!s->canReadLine()) {
                if (s->bytesAvailable() > 64) // not one of ours
                    s->abort();
                return;
            }
            const QByteArray linha = s->readLine(64);
            if (linha == kPedido) {
                s->write(kResposta);
                s->flush();
                emit ativacaoPedida();
            }
            s->disconnectFromServer();
        });
    }
}

bool InstanciaUnica::pedeAtivacao(int esperaMs)
{
    const QString base = caminhoBase();
    if (base.isEmpty())
        return false;
    QLocalSocket s;
    s.connectToServer(caminhoSocket());
    if (!s.waitForConnected(esperaMs))
        return false;
    s.write(kPedido);
    if (!s.waitForBytesWritten(esperaMs))
        return false;
    QByteArray resposta;
    while (!resposta.contains('\n')) {
        if (!s.waitForReadyRead(esperaMs))
            break;
        resposta += s.readAll();
    }
    resposta += s.readAll();
    s.abort();
    return resposta == kResposta;
}

} // namespace vek::sys
