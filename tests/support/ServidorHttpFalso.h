#pragma once
// What the fake services on 127.0.0.1 share: a small HTTP/1.1 server (one
// request per connection, answered and closed), the request read whole off
// its connection, and the SOAP envelopes of an answer and of a fault. A fake
// says what each request gets in recebe().
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <memory>

class QTcpSocket;

struct PedidoHttp {
    QByteArray metodo;
    QByteArray caminho;                      // with the query
    QMap<QByteArray, QByteArray> cabecalhos; // names in lower case
    QByteArray corpo;
};

class ServidorHttpFalso : public QObject {
    Q_OBJECT
public:
    ~ServidorHttpFalso() override;

    quint16 porta() const { return m_porta; }

protected:
    explicit ServidorHttpFalso(QObject *parent) : QObject(parent) {}

    // Listens on a free port of 127.0.0.1 with this server (a TLS one hands
    // its connections over after the handshake).
    void escuta(std::unique_ptr<QTcpServer> servidor);
    // Closes the port: connections are refused from now on.
    void fechaPorta();

    // A whole request arrived on `s`: answer it with envia(), drop it, or
    // leave it open and silent.
    virtual void recebe(QTcpSocket *s, const PedidoHttp &pedido) = 0;

    static void envia(QTcpSocket *s, int status, const QByteArray &tipo, const QByteArray &corpo);
    // The answer of `operacao` in namespace `ns` whose wrapper holds `conteudo` (XML).
    static QByteArray respostaSoap(const QString &operacao, const QString &ns, const QString &conteudo);
    // A server fault carrying `mensagem` as its text and in <ns:detalhe><message>.
    static QByteArray falhaSoap(const QString &mensagem, const QString &ns, const QString &detalhe);

private:
    void novaConexao();
    void leDados(QTcpSocket *s);

    std::unique_ptr<QTcpServer> m_servidor;
    quint16 m_porta = 0;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
