#include "platform/system/InstanciaUnica.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtGlobal>

#include <unistd.h>

namespace vek::sys {

namespace {

const QByteArray kPedido = "ativar\n";
const QByteArray kResposta = "ok\n";

QString caminhoTrava()
{
    return InstanciaUnica::caminhoBase() + QStringLiteral(".lock");
}

QString caminhoSocket()
{
    return InstanciaUnica::caminhoBase() + QStringLiteral(".sock");
}

} // namespace

InstanciaUnica::InstanciaUnica(QObject *parent)
    : QObject(parent)
{
}

InstanciaUnica::~InstanciaUnica() = default;

QString InstanciaUnica::pastaExecucao()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir())
        return QDir(xdg).absolutePath();
    return QDir::tempPath();
}

QString InstanciaUnica::caminhoBase()
{
    return QDir(pastaExecucao()).filePath(QStringLiteral("VEKOfflineAppMutex-%1").arg(::getuid()));
}

bool InstanciaUnica::adquire()
{
    if (m_trava && m_trava->isLocked())
        return true;

    m_trava = std::make_unique<QLockFile>(caminhoTrava());
    // Never stale by age (the program runs for days); only a lock whose
    // process is gone is taken over.
    m_trava->setStaleLockTime(0);
    if (!m_trava->tryLock(0)) {
        if (m_trava->error() == QLockFile::LockFailedError)
            return false;
        // The lock cannot be created at all (folder not writable...): run
        // anyway, only without the single-instance guard.
        qWarning("InstanciaUnica: trava %s não pôde ser criada (erro %d); seguindo como primeira instância",
                 qPrintable(caminhoTrava()), int(m_trava->error()));
        return true;
    }

    // We hold the lock, so any socket file left there belongs to a dead process.
    QLocalServer::removeServer(caminhoSocket());
    m_servidor = new QLocalServer(this);
    m_servidor->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_servidor, &QLocalServer::newConnection, this, &InstanciaUnica::atendeConexao);
    if (!m_servidor->listen(caminhoSocket()))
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
