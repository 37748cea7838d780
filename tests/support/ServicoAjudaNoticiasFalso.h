#pragma once
// A stand-in on 127.0.0.1 for the department's help-text service
// (WSSembriosService, operation retornaSembrios), its news service
// (NoticiasAplicativosService, operation RetornaMensagensAtualizacao) and
// its version page ("/versao"), in one small HTTP/1.1 server (one request
// per connection). Each operation answers with a canned text, or with a SOAP
// fault, an HTTP error, or never (stalls). Every request is recorded.
//
//   ServicoAjudaNoticiasFalso s(ns);
//   s.resposta(ServicoAjudaNoticiasFalso::kAjuda, xml);
//   ini: [ServicosWeb] ServidorAjuda=s.servidor(), ServidorNoticias=s.servidor()
#include "ServidorHttpFalso.h"

#include <QList>

class ServicoAjudaNoticiasFalso : public ServidorHttpFalso {
    Q_OBJECT
public:
    enum class Modo { Responde, Falha, ErroHttp, Trava };
    static inline const QString kAjuda = QStringLiteral("retornaSembrios");
    static inline const QString kNoticias = QStringLiteral("RetornaMensagensAtualizacao");
    static inline const QString kVersao = QStringLiteral("versao");

    struct Pedido {
        QByteArray metodo;
        QByteArray caminho;
        QByteArray corpo;
        QString operacao;              // SOAP wrapper; "wsdl" or "versao" for GETs
        QMap<QString, QString> campos; // the parameters' texts by element name
    };

    explicit ServicoAjudaNoticiasFalso(const QString &namespaceServico, QObject *parent = nullptr);

    QString servidor() const; // "http://127.0.0.1:<port>"

    // The text an operation returns (the version page's whole body for kVersao).
    void resposta(const QString &operacao, const QString &texto) { m_respostas[operacao] = texto; }
    // How an operation (or "wsdl", kVersao) is answered. A fault carries
    // `mensagem` in the service's detail (Exception for the help service,
    // MulvetaAmbienteException for the news service).
    void modo(const QString &operacao, Modo modo, const QString &mensagem = QString());

    const QList<Pedido> &pedidos() const { return m_pedidos; }
    QList<Pedido> chamadas() const; // POSTs only
    int contagem(const QString &operacao) const;

private:
    void recebe(QTcpSocket *s, const PedidoHttp &http) override;
    void atende(QTcpSocket *s, const Pedido &p);
    QByteArray wsdl(const QByteArray &caminho) const;

    QString m_ns;
    QHash<QString, QString> m_respostas;
    QHash<QString, std::pair<Modo, QString>> m_modos;
    QList<Pedido> m_pedidos;
};
