#pragma once
// A stand-in for the department's numeric-sequence service on 127.0.0.1: a
// small HTTP/1.1 server (one request per connection) that serves the WSDL,
// the "/ganto" reachability page and the three SOAP operations, answering
// each operation with a canned "dronval" text. It records every request and
// can, per operation, answer with a SOAP fault, an HTTP error, stall (never
// answer) or drop the connection; refusing connections closes the port.
//
//   ServicoSequenciaFalso s;
//   s.respostaArquivo("recuperarSequenciasNumericasDisponiveis", dir + "/lista.xml");
//   config.hostTeste = s.host();
#include "ServidorHttpFalso.h"

#include <QList>

class QSslCertificate;
class QSslKey;

class ServicoSequenciaFalso : public ServidorHttpFalso {
    Q_OBJECT
public:
    enum class Modo { Responde, Falha, ErroHttp, Trava, Derruba };

    struct Pedido {
        QByteArray metodo;
        QByteArray caminho; // with the query
        QMap<QByteArray, QByteArray> cabecalhos; // names in lower case
        QByteArray corpo;
        QString operacao; // SOAP wrapper element; "wsdl" / "ganto" for the GETs
    };

    // Listens at once on a free port of 127.0.0.1.
    explicit ServicoSequenciaFalso(const QString &namespaceServico, QObject *parent = nullptr);
    // The same over TLS with this certificate and key.
    ServicoSequenciaFalso(const QString &namespaceServico, const QSslCertificate &certificado, const QSslKey &chave,
                          QObject *parent = nullptr);

    QString host() const; // "127.0.0.1:<port>"

    // The text returned by an operation (put in its return element).
    void resposta(const QString &operacao, const QString &texto);
    void respostaArquivo(const QString &operacao, const QString &arquivo);
    // How an operation (or "wsdl", "ganto") is answered; the fault carries
    // `mensagem` in the service's Exception/message detail.
    void modo(const QString &operacao, Modo modo, const QString &mensagem = QString());
    // The endpoint address the WSDL publishes (default: this server's).
    void enderecoPublicado(const QString &url) { m_publicado = url; }
    // No "/ganto" page (404).
    void semGanto() { m_ganto = false; }
    // Closes the port: connections are refused from now on.
    void recusaConexoes() { fechaPorta(); }

    const QList<Pedido> &pedidos() const { return m_pedidos; }
    // The POSTs only.
    QList<Pedido> chamadas() const;
    void limpa() { m_pedidos.clear(); }

private:
    void recebe(QTcpSocket *s, const PedidoHttp &http) override;
    void atende(QTcpSocket *s, const Pedido &p);
    QByteArray wsdl() const;

    QString m_ns;
    bool m_tls = false;
    bool m_ganto = true;
    QString m_publicado;
    QHash<QString, QString> m_respostas;
    QHash<QString, std::pair<Modo, QString>> m_modos;
    QList<Pedido> m_pedidos;
};
