#pragma once
// SOAP 1.1 over HTTP(S) on QNetworkAccessManager.
//
// Requests are written in one of two forms: document/literal wrapped (the
// operation's wrapper element qualified by the target namespace, every
// parameter unqualified) or RPC/encoded (the same wrapper, each parameter
// with its xsi:type and the SOAP encoding style on the body). The bytes of a
// request depend only on the call, so tests compare them with golden files.
//
// Every network step has a time-out and runs in a local event loop: the
// windows keep painting while a call waits. TLS is verified as Qt does by
// default (chain of trust and host name); no certificate error is ignored.
// Requests take the machine's proxy settings, as the reachability test does.
//
// Failures reach the caller as exceptions: ErroTransporte (no answer, HTTP
// error, certificate, time-out as ETempoEsgotado), FalhaSoap (the service
// answered with a SOAP fault) and ERespostaSoap (the answer is not a SOAP
// envelope, or lies beyond the limits of outside XML of
// platform/xmlfile/LimitesXml.h: a larger one is dropped as it arrives). Messages never carry the request body: it may hold a password.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <stdexcept>

class QNetworkRequest;

namespace vek::soap {

enum class Estilo { DocumentoLiteral, RpcCodificado };
enum class TipoXsd { Texto, Longo };

struct Parametro {
    QString nome;
    QString valor;
    TipoXsd tipo = TipoXsd::Texto;

    static Parametro texto(const QString &nome, const QString &valor) { return {nome, valor, TipoXsd::Texto}; }
    static Parametro longo(const QString &nome, qint64 valor) { return {nome, QString::number(valor), TipoXsd::Longo}; }
};

struct Chamada {
    QString operacao;        // wrapper element of the request
    QString namespaceAlvo;   // qualifies the wrapper
    QList<Parametro> parametros; // sent in this order
    QString elementoRetorno; // empty: the first child of the answer's wrapper
    Estilo estilo = Estilo::DocumentoLiteral;
};

class ErroSoap : public std::runtime_error {
public:
    explicit ErroSoap(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}
    QString mensagem() const { return QString::fromUtf8(what()); }
};

class ErroTransporte : public ErroSoap {
public:
    explicit ErroTransporte(const QString &mensagem, int statusHttp = 0)
        : ErroSoap(mensagem), m_statusHttp(statusHttp) {}
    int statusHttp() const { return m_statusHttp; }

private:
    int m_statusHttp;
};

class ETempoEsgotado : public ErroTransporte {
public:
    using ErroTransporte::ErroTransporte;
};

class ERespostaSoap : public ErroSoap {
public:
    using ErroSoap::ErroSoap;
};

// A SOAP fault. The detail is kept as its first element (namespace, local
// name) and the texts of that element's children, by local name.
class FalhaSoap : public ErroSoap {
public:
    FalhaSoap(const QString &codigo, const QString &texto, const QString &detalheNamespace,
              const QString &detalheNome, const QMap<QString, QString> &detalheFilhos);
    QString codigo() const { return m_codigo; }
    QString texto() const { return m_texto; }
    QString detalheNamespace() const { return m_detalheNamespace; }
    QString detalheNome() const { return m_detalheNome; }
    QMap<QString, QString> detalheFilhos() const { return m_detalheFilhos; }

private:
    QString m_codigo, m_texto, m_detalheNamespace, m_detalheNome;
    QMap<QString, QString> m_detalheFilhos;
};

inline constexpr auto kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr auto kCodificacaoNs = "http://schemas.xmlsoap.org/soap/encoding/";

// The request body, UTF-8, with its XML declaration.
QByteArray montaEnvelope(const Chamada &chamada);
// The text of the return element (empty when the element is absent). Throws
// FalhaSoap for a fault and ERespostaSoap for anything that is not an answer
// envelope.
QString leResposta(const QByteArray &corpo, const Chamada &chamada);
// soap:address of the service's port in a WSDL document; empty when absent.
QUrl leEnderecoWsdl(const QByteArray &wsdl, const QString &servico, const QString &porta);

class ClienteSoap {
public:
    // tempoLimiteMs bounds each request from its start to its last byte.
    explicit ClienteSoap(int tempoLimiteMs);

    // GET; the body of a 2xx answer. ErroTransporte otherwise.
    QByteArray obtem(const QUrl &url);
    // The endpoint a WSDL publishes for the service's port. The published
    // address is taken only on the server the WSDL came from (same scheme,
    // host and port): a forged or misconfigured document cannot send the
    // call, and the password in it, anywhere else. Otherwise, and when the
    // document names no address, `reserva` is used.
    QUrl enderecoPorWsdl(const QUrl &wsdl, const QString &servico, const QString &porta, const QUrl &reserva);
    // POST of the envelope (Content-Type text/xml; charset=UTF-8, SOAPAction
    // ""); the return text.
    QString chama(const QUrl &endereco, const Chamada &chamada);

private:
    QByteArray executa(QNetworkRequest &pedido, const QByteArray *corpo, int &status);

    QNetworkAccessManager m_rede;
    int m_tempoLimiteMs;
};

} // namespace vek::soap
