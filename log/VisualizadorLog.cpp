/*
 * Copies one log line to a viewer listening on a local socket, over a connection opened and
 * dropped within the call. enviaAoVisualizador() connects, checks who owns the other end, and only
 * then frames the text and writes it. Failures come back as false.
 */
#include "log/VisualizadorLog.h"

#include <QDir>
#include <QLocalSocket>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace vek::log {

namespace {

constexpr int kEsperaMs = 50; // bounded: the log must not stall the program

void acrescenta32(QByteArray &destino, quint32 valor)
{
    char bytes[4];
    qToLittleEndian(valor, bytes);
    destino.append(bytes, 4);
}

// The listening side must be our own user: in a shared temp folder anyone
// could create a socket under the expected name.
bool pontaDoMesmoUsuario(const QLocalSocket &socket)
{
    ucred credenciais{};
    socklen_t tamanho = sizeof credenciais;
    const int fd = int(socket.socketDescriptor());
    // A missing descriptor or a failed query counts as a foreign peer, so nothing is sent when the
    // owner is unknown.
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credenciais, &tamanho) != 0)
        return false;
    return credenciais.uid == ::getuid();
}

} // namespace

QString caminhoVisualizador()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QStringLiteral("VerLogURX"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("VerLogURX-%1").arg(::getuid()));
}

QByteArray mensagemVisualizador(const QString &texto)
{
    // The length covers the text and its NUL but not the prefix: "AB" gives 2 * (2 + 1) = 6, and
    // the whole message takes 10 bytes.
    const quint32 tamanho = quint32(2 * (texto.size() + 1));
    QByteArray mensagem;
    mensagem.reserve(4 + tamanho);
    acrescenta32(mensagem, tamanho);
    char unidade[2];
    for (const QChar c : texto) {
        qToLittleEndian(c.unicode(), unidade);
        mensagem.append(unidade, 2);
    }
    mensagem.append(2, '\0');
    return mensagem;
}

bool enviaAoVisualizador(const QString &texto)
{
    QLocalSocket socket;
    socket.connectToServer(caminhoVisualizador(), QIODevice::WriteOnly);
    if (!socket.waitForConnected(kEsperaMs))
        return false;
    bool enviado = false;
    if (pontaDoMesmoUsuario(socket)) {
        const QByteArray mensagem = mensagemVisualizador(texto);
        if (socket.write(mensagem) == mensagem.size()) {
            socket.flush();
            // write() may only have queued the bytes. Each wait is bounded, and the loop ends when
            // the queue is empty or a wait brings no progress.
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kEsperaMs)) {
            }
            enviado = socket.bytesToWrite() == 0;
        }
    }
    // abort() discards whatever is still queued, so `enviado` has to be settled before it.
    socket.abort();
    return enviado;
}

} // namespace vek::log
