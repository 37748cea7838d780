/*
 * Imitates the number-sequence service over HTTP or TLS, depending on the constructor used. Each
 * request goes through recebe(), which names and records it, then atende(), which applies the
 * operation's mode before looking for a canned text. A GET goes the same way under "ganto" or
 * "wsdl", so a test can make those fail or stall too. Because recording comes first, a dropped or
 * unanswered request still appears in chamadas() if it was a POST.
 */
#include "ServicoSequenciaFalso.h"
#include <QFile>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>
#include <QXmlStreamReader>

ServicoSequenciaFalso::ServicoSequenciaFalso(const QString &namespaceServico, QObject *parent)
    : ServidorHttpFalso(parent), m_ns(namespaceServico)
{
    escuta(std::make_unique<QTcpServer>());
}

ServicoSequenciaFalso::ServicoSequenciaFalso(const QString &namespaceServico, const QSslCertificate &certificado,
                                             const QSslKey &chave, QObject *parent)
    : ServidorHttpFalso(parent), m_ns(namespaceServico), m_tls(true)
{
    // QSslServer is a QTcpServer, so the base class can take either kind. The certificate and key
    // are set before escuta(), so they are in place for the first connection.
    auto servidor = std::make_unique<QSslServer>();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(certificado);
    conf.setPrivateKey(chave);
    conf.setPeerVerifyMode(QSslSocket::VerifyNone); // the client is not asked for a certificate
    servidor->setSslConfiguration(conf);
    escuta(std::move(servidor));
}

// Carries no scheme, so it reads the same with and without TLS.
QString ServicoSequenciaFalso::host() const { return QStringLiteral("127.0.0.1:%1").arg(porta()); }

void ServicoSequenciaFalso::resposta(const QString &operacao, const QString &texto) { m_respostas[operacao] = texto; }

void ServicoSequenciaFalso::respostaArquivo(const QString &operacao, const QString &arquivo)
{
    QFile f(arquivo);
    // qFatal ends the test process, so a missing answer file cannot pass for an operation without
    // an answer.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("ServicoSequenciaFalso: cannot read %s", qPrintable(arquivo));
    m_respostas[operacao] = QString::fromUtf8(f.readAll());
}

void ServicoSequenciaFalso::modo(const QString &operacao, Modo modo, const QString &mensagem)
{
    m_modos[operacao] = {modo, mensagem};
}

QList<ServicoSequenciaFalso::Pedido> ServicoSequenciaFalso::chamadas() const
{
    QList<Pedido> r;
    // GETs are left out; an operation with an empty name is still listed.
    for (const Pedido &p : m_pedidos)
        if (p.metodo == "POST")
            r.append(p);
    return r;
}

void ServicoSequenciaFalso::recebe(QTcpSocket *s, const PedidoHttp &http)
{
    Pedido p;
    p.metodo = http.metodo;
    p.caminho = http.caminho;
    p.cabecalhos = http.cabecalhos;
    p.corpo = http.corpo;
    if (p.metodo == "GET") {
        p.operacao = p.caminho.startsWith("/ganto") ? QStringLiteral("ganto") : QStringLiteral("wsdl");
    } else {
        QXmlStreamReader x(p.corpo);
        int profundidade = 0;
        // Goes down through first children only: Envelope 1, Body 2, wrapper 3. The Body must
        // therefore be the envelope's first child. If no third level is reached, operacao stays
        // empty and the request is still recorded and answered.
        while (x.readNextStartElement()) {
            if (++profundidade == 3) {
                p.operacao = x.name().toString();
                break;
            }
        }
    }
    m_pedidos.append(p);
    atende(s, p);
}

void ServicoSequenciaFalso::atende(QTcpSocket *s, const Pedido &p)
{
    // An operation without a set mode is answered normally.
    const auto [modo, mensagem] = m_modos.value(p.operacao, {Modo::Responde, QString()});
    switch (modo) {
    case Modo::Trava:
        return; // the connection stays open and silent
    case Modo::Derruba:
        // Closes the socket at once without an answer, so the client sees a lost connection
        // instead of a wait.
        s->abort();
        return;
    case Modo::ErroHttp:
        envia(s, 500, "text/plain", "erro interno");
        return;
    case Modo::Falha:
        envia(s, 500, "text/xml; charset=utf-8", falhaSoap(mensagem, m_ns, QStringLiteral("Exception")));
        return;
    case Modo::Responde:
        break;
    }
    if (p.operacao == u"ganto") {
        // Only the status depends on m_ganto; the body is the same with 200 and 404.
        envia(s, m_ganto ? 200 : 404, "text/html", "<html>ganto</html>");
        return;
    }
    if (p.operacao == u"wsdl") {
        envia(s, 200, "text/xml; charset=utf-8", wsdl());
        return;
    }
    // The result element is the operation's name plus "Return", with the text escaped so that XML
    // inside it arrives as text. An operation without a canned text gets a response with no result
    // element.
    const QString corpo =
        m_respostas.contains(p.operacao)
            ? QStringLiteral("<%1Return>%2</%1Return>").arg(p.operacao, m_respostas[p.operacao].toHtmlEscaped())
            : QString();
    envia(s, 200, "text/xml; charset=utf-8", respostaSoap(p.operacao, m_ns, corpo));
}

QByteArray ServicoSequenciaFalso::wsdl() const
{
    // A non-empty m_publicado replaces the whole service address, so the description can point
    // somewhere other than this server; otherwise the scheme follows m_tls and the port is the one
    // in use. Both values are filled in by a single arg() call, so a percent sign followed by
    // digits in the address is not taken for a place marker.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
               "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" xmlns:tns=\"%1\" targetNamespace=\"%1\" "
               "name=\"ServicosSequenciasNumericasVEKService\">"
               "<service name=\"ServicosSequenciasNumericasVEKService\">"
               "<port name=\"ServicosSequenciasNumericasVEKPort\" binding=\"tns:ServicosSequenciasNumericasVEKPortBinding\">"
               "<soap:address location=\"%2\"/>"
               "</port></service></definitions>")
        .arg(m_ns,
             m_publicado.isEmpty()
                 ? QStringLiteral("%1://127.0.0.1:%2/ws/ServicosSequenciasNumericasVEKService")
                       .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                       .arg(porta())
                 : m_publicado)
        .toUtf8();
}
