/*
 * Implements the shared HTTP server on Qt signals. novaConexao() gives each accepted socket a
 * buffer in m_buffers, leDados() adds the bytes to it until headers and body are whole, and the
 * subclass then gets the request in recebe(). envia() writes the answer and closes the connection;
 * the two SOAP helpers only build bodies for it. Nothing here blocks, so the owner's thread needs
 * a running event loop.
 */
#include "ServidorHttpFalso.h"
#include <QTcpServer>
#include <QTcpSocket>

ServidorHttpFalso::~ServidorHttpFalso()
{
    // A copy: an abort may report the disconnection, which edits the table.
    const QList<QTcpSocket *> abertas = m_buffers.keys();
    for (QTcpSocket *s : abertas)
        s->abort();
}

void ServidorHttpFalso::escuta(std::unique_ptr<QTcpServer> servidor)
{
    m_servidor = std::move(servidor);
    // After the TLS handshake, for the TLS server; at once otherwise.
    connect(m_servidor.get(), &QTcpServer::pendingConnectionAvailable, this, &ServidorHttpFalso::novaConexao);
    if (!m_servidor->listen(QHostAddress::LocalHost, 0))
        qFatal("ServidorHttpFalso: listen failed");
    m_porta = m_servidor->serverPort();
}

// Only listening stops: accepted sockets stay open and m_porta keeps its number.
void ServidorHttpFalso::fechaPorta() { m_servidor->close(); }

void ServidorHttpFalso::novaConexao()
{
    while (QTcpSocket *s = m_servidor->nextPendingConnection()) {
        // Sockets are born as children of the QTcpServer; the new parent keeps them from being
        // deleted along with it.
        s->setParent(this);
        m_buffers.insert(s, {});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { leDados(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            m_buffers.remove(s);
            s->deleteLater();
        });
        if (s->bytesAvailable() > 0) // arrived during the TLS handshake
            leDados(s);
    }
}

void ServidorHttpFalso::leDados(QTcpSocket *s)
{
    // Requests may arrive in pieces, so an early return below leaves the bytes here for the next
    // readyRead.
    QByteArray &b = m_buffers[s];
    b += s->readAll();
    const qsizetype fimCabecalho = b.indexOf("\r\n\r\n");
    if (fimCabecalho < 0)
        return;
    PedidoHttp p;
    const QList<QByteArray> linhas = b.left(fimCabecalho).split('\n');
    const QList<QByteArray> primeira = linhas.value(0).trimmed().split(' ');
    p.metodo = primeira.value(0);
    p.caminho = primeira.value(1);
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const qsizetype dp = linhas[i].indexOf(':');
        if (dp > 0)
            p.cabecalhos.insert(linhas[i].left(dp).trimmed().toLower(), linhas[i].mid(dp + 1).trimmed());
    }
    // With no content-length the body counts as empty, and a GET is complete at the blank line.
    // With the blank line found at index 40 and a length of 10, the request needs 54 bytes.
    const qsizetype tamanho = p.cabecalhos.value("content-length", "0").toLongLong();
    if (b.size() < fimCabecalho + 4 + tamanho)
        return;
    p.corpo = b.mid(fimCabecalho + 4, tamanho);
    // Cleared before recebe(), which may drop the connection and so remove the entry that b refers
    // to.
    b.clear();
    recebe(s, p);
}

void ServidorHttpFalso::envia(QTcpSocket *s, int status, const QByteArray &tipo, const QByteArray &corpo)
{
    const QByteArray texto = status == 200 ? "OK" : status == 404 ? "Not Found" : "Internal Server Error";
    s->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + texto + "\r\nContent-Type: " + tipo
             + "\r\nContent-Length: " + QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo);
    // Qt sends the pending bytes before it closes, so the answer is not cut off.
    s->disconnectFromHost();
}

QByteArray ServidorHttpFalso::respostaSoap(const QString &operacao, const QString &ns, const QString &conteudo)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
                          "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<ns2:%1Response xmlns:ns2=\"%2\">%3</ns2:%1Response></soap:Body></soap:Envelope>")
        .arg(operacao, ns, conteudo)
        .toUtf8();
}

QByteArray ServidorHttpFalso::falhaSoap(const QString &mensagem, const QString &ns, const QString &detalhe)
{
    // The message is escaped because it is plain text, while respostaSoap() takes ready XML.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
                          "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
                          "<faultcode>soap:Server</faultcode><faultstring>%1</faultstring><detail>"
                          "<ns2:%3 xmlns:ns2=\"%2\"><message>%1</message></ns2:%3></detail>"
                          "</soap:Fault></soap:Body></soap:Envelope>")
        .arg(mensagem.toHtmlEscaped(), ns, detalhe)
        .toUtf8();
}
