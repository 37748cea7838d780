/*
 * Makes SOAP calls: it writes the request envelope as text, sends it over HTTP while a local event
 * loop runs, and reads the answer with a streaming XML reader. A call goes from chama through
 * montaEnvelope and executa to leResposta, which returns the text of the return element or hands a
 * fault to falhaDe to be thrown. The endpoint may first be looked up in a WSDL through
 * enderecoPorWsdl, which shares executa by way of obtem. The parsing helpers move one reader
 * forward, so each must leave it where its caller expects.
 */
#include "Soap.h"
#include "platform/xmlfile/LimitesXml.h"
#include <QEventLoop>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>
#include <memory>

namespace vek::soap {

namespace {

// Covers & < > and the double quote, so the result fits both element text and the double-quoted
// attribute in montaEnvelope.
QString escapa(const QString &texto) { return texto.toHtmlEscaped(); }

// Reads the rest of the current element, returning the texts of its element
// children by local name (the first of each name).
QMap<QString, QString> leFilhos(QXmlStreamReader &x)
{
    QMap<QString, QString> filhos;
    // The loop ends at the end tag of the element the reader stood on, so the caller can go on
    // with that element's siblings. Nested markup inside a child is flattened into its text.
    while (x.readNextStartElement()) {
        const QString nome = x.name().toString();
        const QString texto = x.readElementText(QXmlStreamReader::IncludeChildElements);
        if (!filhos.contains(nome))
            filhos.insert(nome, texto);
    }
    return filhos;
}

// Expects the reader on the start of the Fault element and does not return, so leResposta needs no
// branch after it. Children are matched by local name and may come in any order.
[[noreturn]] void falhaDe(QXmlStreamReader &x)
{
    QString codigo, texto, detNs, detNome;
    QMap<QString, QString> detFilhos;
    while (x.readNextStartElement()) {
        const auto nome = x.name();
        if (nome == u"faultcode") {
            codigo = x.readElementText();
        } else if (nome == u"faultstring") {
            texto = x.readElementText();
        } else if (nome == u"detail") {
            if (x.readNextStartElement()) {
                detNs = x.namespaceUri().toString();
                detNome = x.name().toString();
                detFilhos = leFilhos(x);
                // Further elements of the detail are skipped to bring the reader to the end of
                // detail. Otherwise the outer loop would take them for children of the Fault.
                while (x.readNextStartElement())
                    x.skipCurrentElement();
            }
        } else {
            x.skipCurrentElement();
        }
    }
    throw FalhaSoap(codigo, texto, detNs, detNome, detFilhos);
}

// The machine's proxy settings, as the reachability test uses them: a call
// must take the road the test found open.
class ProxySistema : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &consulta) override
    {
        return systemProxyForQuery(consulta);
    }
};

} // namespace

FalhaSoap::FalhaSoap(const QString &codigo, const QString &texto, const QString &detalheNamespace,
                     const QString &detalheNome, const QMap<QString, QString> &detalheFilhos)
    : ErroSoap(texto.isEmpty() ? codigo : texto), m_codigo(codigo), m_texto(texto),
      m_detalheNamespace(detalheNamespace), m_detalheNome(detalheNome), m_detalheFilhos(detalheFilhos)
{
}

QByteArray montaEnvelope(const Chamada &c)
{
    // The RPC form adds three things: the soapenc namespace, the encodingStyle attribute on the
    // wrapper and an xsi:type on each parameter.
    const bool rpc = c.estilo == Estilo::RpcCodificado;
    QString s = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                               "<soap:Envelope xmlns:soap=\"%1\" "
                               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"")
                    .arg(QLatin1String(kEnvelopeNs));
    if (rpc)
        s += QStringLiteral(" xmlns:soapenc=\"%1\"").arg(QLatin1String(kCodificacaoNs));
    // The namespace is bound to the prefix ns1 and not made the default one, which would also
    // qualify the parameters. The operation and parameter names are inserted as they are, so they
    // must be valid XML names.
    s += QStringLiteral("><soap:Body><ns1:") + c.operacao + QStringLiteral(" xmlns:ns1=\"") + escapa(c.namespaceAlvo)
         + u'"';
    if (rpc)
        s += QStringLiteral(" soap:encodingStyle=\"%1\"").arg(QLatin1String(kCodificacaoNs));
    s += u'>';
    for (const Parametro &p : c.parametros) {
        s += u'<' + p.nome;
        if (rpc)
            s += p.tipo == TipoXsd::Longo ? QStringLiteral(" xsi:type=\"xsd:long\"")
                                          : QStringLiteral(" xsi:type=\"xsd:string\"");
        // Values are appended, not passed through arg, so a "%1" inside one stays as typed. In the
        // literal form a parameter a with the value 1&2 gives <a>1&amp;2</a>.
        s += u'>' + escapa(p.valor) + QStringLiteral("</") + p.nome + u'>';
    }
    s += QStringLiteral("</ns1:") + c.operacao + QStringLiteral("></soap:Body></soap:Envelope>");
    return s.toUtf8();
}

QString leResposta(const QByteArray &corpo, const Chamada &c)
{
    // The limits are checked on the raw bytes, before the parser sees them.
    const QString fora = xml::foraDosLimites(corpo);
    if (!fora.isEmpty())
        throw ERespostaSoap(QStringLiteral("A resposta do serviço foi recusada: %1.").arg(fora));
    QXmlStreamReader x(corpo);
    const QString env = QLatin1String(kEnvelopeNs);
    // The namespace is compared too, so an envelope of another SOAP version is refused.
    if (!x.readNextStartElement() || x.name() != u"Envelope" || x.namespaceUri() != env)
        throw ERespostaSoap(QStringLiteral("A resposta do serviço não é um envelope SOAP."));
    bool corpoAchado = false;
    // Elements before the body, such as a Header, are skipped whole. The loop stops on the start
    // of Body, so the next read gives its first child.
    while (x.readNextStartElement()) {
        if (x.name() == u"Body" && x.namespaceUri() == env) {
            corpoAchado = true;
            break;
        }
        x.skipCurrentElement();
    }
    if (!corpoAchado)
        throw ERespostaSoap(QStringLiteral("A resposta do serviço não tem corpo SOAP."));
    if (!x.readNextStartElement())
        throw ERespostaSoap(QStringLiteral("A resposta do serviço tem o corpo SOAP vazio."));
    if (x.name() == u"Fault" && x.namespaceUri() == env)
        falhaDe(x);
    QString retorno;
    // The reader is now on the answer's wrapper, whose own name is not checked. The first child
    // that matches by local name wins, and an empty elementoRetorno accepts whichever comes first.
    while (x.readNextStartElement()) {
        if (c.elementoRetorno.isEmpty() || x.name() == c.elementoRetorno) {
            retorno = x.readElementText(QXmlStreamReader::IncludeChildElements);
            break;
        }
        x.skipCurrentElement();
    }
    // readNextStartElement gives false both at the end of the wrapper and on broken XML; this
    // check tells an absent return element, which yields an empty text, from a malformed answer.
    if (x.hasError())
        throw ERespostaSoap(QStringLiteral("A resposta do serviço não é XML válido: %1").arg(x.errorString()));
    return retorno;
}

QUrl leEnderecoWsdl(const QByteArray &wsdl, const QString &servico, const QString &porta)
{
    QXmlStreamReader x(wsdl);
    // The flags record where the reader is: an address counts only inside the wanted port of the
    // wanted service, since a port of the same name may exist under another service. Malformed XML
    // ends the loop too and gives the empty URL.
    bool noServico = false, naPorta = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const auto nome = x.name();
            const QString atrNome = x.attributes().value(QStringLiteral("name")).toString();
            if (nome == u"service")
                noServico = atrNome == servico;
            else if (nome == u"port")
                naPorta = noServico && atrNome == porta;
            else if (nome == u"address" && naPorta)
                return QUrl(x.attributes().value(QStringLiteral("location")).toString());
        } else if (x.isEndElement()) {
            if (x.name() == u"service")
                noServico = false;
            else if (x.name() == u"port")
                naPorta = false;
        }
    }
    return {};
}

ClienteSoap::ClienteSoap(int tempoLimiteMs) : m_tempoLimiteMs(tempoLimiteMs)
{
    // The network manager takes ownership of the factory, so it is not deleted here.
    m_rede.setProxyFactory(new ProxySistema);
}

// Sends a POST when corpo is given and a GET when it is null. HTTP error codes are not failures
// here: they go back in status for the caller to judge.
QByteArray ClienteSoap::executa(QNetworkRequest &pedido, const QByteArray *corpo, int &status)
{
    pedido.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // This limit covers a transfer that stalls; the timer below bounds the whole request, even one
    // that keeps trickling in.
    pedido.setTransferTimeout(m_tempoLimiteMs);
    std::unique_ptr<QNetworkReply> r(corpo ? m_rede.post(pedido, *corpo) : m_rede.get(pedido));
    bool esgotou = false;
    // An answer beyond the limit of outside XML is dropped as it arrives,
    // never held whole.
    bool grandeDemais = false;
    // The loop also delivers other events of the thread, so other code of the program may run
    // before this method returns. Both abort calls lead to finished, which ends the loop.
    if (!r->isFinished()) {
        QEventLoop laco;
        QTimer relogio;
        relogio.setSingleShot(true);
        QObject::connect(&relogio, &QTimer::timeout, &laco, [&] {
            esgotou = true;
            r->abort();
        });
        QObject::connect(r.get(), &QNetworkReply::downloadProgress, &laco, [&](qint64 recebidos, qint64 total) {
            // An unknown total is reported as -1 and so never trips the limit; the received count
            // then decides. The flag keeps abort from being called again.
            if (!grandeDemais && (recebidos > xml::kMaximoBytes || total > xml::kMaximoBytes)) {
                grandeDemais = true;
                r->abort();
            }
        });
        QObject::connect(r.get(), &QNetworkReply::finished, &laco, &QEventLoop::quit);
        relogio.start(m_tempoLimiteMs);
        // A quit issued before exec is lost, so a reply that is already finished must not enter
        // the loop.
        if (!r->isFinished())
            laco.exec();
    }
    status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto erro = r->error();
    // Tested before the time-out, because the abort for size also leaves OperationCanceledError
    // and would be reported as a service that did not answer. The byte count covers a reply that
    // never went through the loop.
    if (grandeDemais || r->bytesAvailable() > xml::kMaximoBytes)
        throw ERespostaSoap(QStringLiteral("A resposta do serviço foi recusada: %1 (%2).")
                                .arg(xml::textoLimiteBytes(),
                                     pedido.url().toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)));
    const QByteArray dados = r->isOpen() ? r->readAll() : QByteArray();
    // The seconds are rounded up, so a limit of 1500 ms is shown as 2. The URL is shown without
    // its query and user information, which may hold credentials.
    if (esgotou || erro == QNetworkReply::OperationCanceledError || erro == QNetworkReply::TimeoutError)
        throw ETempoEsgotado(QStringLiteral("O serviço não respondeu em %1 segundo(s) (%2).")
                                 .arg((m_tempoLimiteMs + 999) / 1000)
                                 .arg(pedido.url().toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)));
    // Qt flags 4xx and 5xx answers as errors as well. Only a missing status means that no HTTP
    // answer came; a 500 must pass, because chama reads the fault in its body.
    if (status == 0 && erro != QNetworkReply::NoError)
        throw ErroTransporte(QStringLiteral("Falha de comunicação com o serviço: %1").arg(r->errorString()));
    return dados;
}

QByteArray ClienteSoap::obtem(const QUrl &url)
{
    QNetworkRequest pedido(url);
    int status = 0;
    QByteArray dados = executa(pedido, nullptr, status);
    if (status < 200 || status > 299)
        throw ErroTransporte(QStringLiteral("O serviço respondeu com o código HTTP %1 (%2).")
                                 .arg(status)
                                 .arg(url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)),
                             status);
    return dados;
}

QUrl ClienteSoap::enderecoPorWsdl(const QUrl &wsdl, const QString &servico, const QString &porta, const QUrl &reserva)
{
    // A failed download throws from obtem and passes through to the caller; reserva serves for a
    // document that was fetched but gives no acceptable address.
    const QUrl publicado = leEnderecoWsdl(obtem(wsdl), servico, porta);
    const auto portaDe = [](const QUrl &u) { return u.port(u.scheme() == u"https" ? 443 : 80); };
    if (publicado.isValid() && publicado.scheme() == wsdl.scheme()
        && publicado.host().compare(wsdl.host(), Qt::CaseInsensitive) == 0 && portaDe(publicado) == portaDe(wsdl))
        return publicado;
    return reserva;
}

QString ClienteSoap::chama(const QUrl &endereco, const Chamada &chamada)
{
    QNetworkRequest pedido(endereco);
    pedido.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=UTF-8"));
    pedido.setRawHeader("SOAPAction", "\"\"");
    const QByteArray corpo = montaEnvelope(chamada);
    int status = 0;
    const QByteArray resposta = executa(pedido, &corpo, status);
    // A fault comes with 500; any other error status carries no SOAP answer.
    if (status == 500 && resposta.contains("Fault"))
        return leResposta(resposta, chamada);
    if (status < 200 || status > 299)
        throw ErroTransporte(QStringLiteral("O serviço respondeu com o código HTTP %1.").arg(status), status);
    // A fault sent with a 2xx status is still recognised here and thrown as FalhaSoap.
    return leResposta(resposta, chamada);
}

} // namespace vek::soap
