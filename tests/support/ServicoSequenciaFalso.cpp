#include "ServicoSequenciaFalso.h"
#include <QFile>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>
#include <QXmlStreamReader>

ServicoSequenciaFalso::ServicoSequenciaFalso(const QString &namespaceServico, QObject *parent)
    : QObject(parent), m_ns(namespaceServico), m_servidor(std::make_unique<QTcpServer>())
{
    escuta();
}

ServicoSequenciaFalso::ServicoSequenciaFalso(const QString &namespaceServico, const QSslCertificate &certificado,
                                             const QSslKey &chave, QObject *parent)
    : QObject(parent), m_ns(namespaceServico), m_tls(true)
{
    auto servidor = std::make_unique<QSslServer>();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(certificado);
    conf.setPrivateKey(chave);
    conf.setPeerVerifyMode(QSslSocket::VerifyNone); // the client is not asked for a certificate
    servidor->setSslConfiguration(conf);
    m_servidor = std::move(servidor);
    escuta();
}

void ServicoSequenciaFalso::escuta()
{
    // After the TLS handshake, for the TLS server; at once otherwise.
    connect(m_servidor.get(), &QTcpServer::pendingConnectionAvailable, this, &ServicoSequenciaFalso::novaConexao);
    if (!m_servidor->listen(QHostAddress::LocalHost, 0))
        qFatal("ServicoSequenciaFalso: listen failed");
    m_porta = m_servidor->serverPort();
}

ServicoSequenciaFalso::~ServicoSequenciaFalso()
{
    for (auto it = m_buffers.keyBegin(); it != m_buffers.keyEnd(); ++it)
        (*it)->abort();
}

QString ServicoSequenciaFalso::host() const { return QStringLiteral("127.0.0.1:%1").arg(m_porta); }

void ServicoSequenciaFalso::resposta(const QString &operacao, const QString &texto) { m_respostas[operacao] = texto; }

void ServicoSequenciaFalso::respostaArquivo(const QString &operacao, const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("ServicoSequenciaFalso: cannot read %s", qPrintable(arquivo));
    m_respostas[operacao] = QString::fromUtf8(f.readAll());
}

void ServicoSequenciaFalso::modo(const QString &operacao, Modo modo, const QString &mensagem)
{
    m_modos[operacao] = {modo, mensagem};
}

void ServicoSequenciaFalso::recusaConexoes() { m_servidor->close(); }

QList<ServicoSequenciaFalso::Pedido> ServicoSequenciaFalso::chamadas() const
{
    QList<Pedido> r;
    for (const Pedido &p : m_pedidos)
        if (p.metodo == "POST")
            r.append(p);
    return r;
}

void ServicoSequenciaFalso::novaConexao()
{
    while (QTcpSocket *s = m_servidor->nextPendingConnection()) {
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

void ServicoSequenciaFalso::leDados(QTcpSocket *s)
{
    QByteArray &b = m_buffers[s];
    b += s->readAll();
    const qsizetype fimCabecalho = b.indexOf("\r\n\r\n");
    if (fimCabecalho < 0)
        return;
    Pedido p;
    const QList<QByteArray> linhas = b.left(fimCabecalho).split('\n');
    const QList<QByteArray> primeira = linhas.value(0).trimmed().split(' ');
    p.metodo = primeira.value(0);
    p.caminho = primeira.value(1);
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const qsizetype dp = linhas[i].indexOf(':');
        if (dp > 0)
            p.cabecalhos.insert(linhas[i].left(dp).trimmed().toLower(), linhas[i].mid(dp + 1).trimmed());
    }
    const qsizetype tamanho = p.cabecalhos.value("content-length", "0").toLongLong();
    if (b.size() < fimCabecalho + 4 + tamanho)
        return;
    p.corpo = b.mid(fimCabecalho + 4, tamanho);
    b.clear();
    if (p.metodo == "GET") {
        p.operacao = p.caminho.startsWith("/ganto") ? QStringLiteral("ganto") : QStringLiteral("wsdl");
    } else {
        QXmlStreamReader x(p.corpo);
        int profundidade = 0;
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

void ServicoSequenciaFalso::envia(QTcpSocket *s, int status, const QByteArray &tipo, const QByteArray &corpo)
{
    const QByteArray texto = status == 200 ? "OK" : status == 404 ? "Not Found" : "Internal Server Error";
    QByteArray r = "HTTP/1.1 " + QByteArray::number(status) + ' ' + texto + "\r\nContent-Type: " + tipo
                   + "\r\nContent-Length: " + QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n"
                   + corpo;
    s->write(r);
    s->disconnectFromHost();
}

void ServicoSequenciaFalso::atende(QTcpSocket *s, Pedido p)
{
    const auto [modo, mensagem] = m_modos.value(p.operacao, {Modo::Responde, QString()});
    switch (modo) {
    case Modo::Trava:
        return; // the connection stays open and silent
    case Modo::Derruba:
        s->abort();
        return;
    case Modo::ErroHttp:
        envia(s, 500, "text/plain", "erro interno");
        return;
    case Modo::Falha: {
        const QByteArray corpo =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
                           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
                           "<faultcode>soap:Server</faultcode><faultstring>%1</faultstring><detail>"
                           "<ns2:Exception xmlns:ns2=\"%2\"><message>%1</message></ns2:Exception></detail>"
                           "</soap:Fault></soap:Body></soap:Envelope>")
                .arg(mensagem.toHtmlEscaped(), m_ns)
                .toUtf8();
        envia(s, 500, "text/xml; charset=utf-8", corpo);
        return;
    }
    case Modo::Responde:
        break;
    }
    if (p.operacao == u"ganto") {
        envia(s, m_ganto ? 200 : 404, "text/html", "<html>ganto</html>");
        return;
    }
    if (p.operacao == u"wsdl") {
        envia(s, 200, "text/xml; charset=utf-8", wsdl());
        return;
    }
    const QByteArray corpo =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
                       "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                       "<ns2:%1Response xmlns:ns2=\"%2\">%3</ns2:%1Response></soap:Body></soap:Envelope>")
            .arg(p.operacao, m_ns,
                 m_respostas.contains(p.operacao)
                     ? QStringLiteral("<%1Return>%2</%1Return>").arg(p.operacao, m_respostas[p.operacao].toHtmlEscaped())
                     : QString())
            .toUtf8();
    envia(s, 200, "text/xml; charset=utf-8", corpo);
}

QByteArray ServicoSequenciaFalso::wsdl() const
{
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
                       .arg(m_porta)
                 : m_publicado)
        .toUtf8();
}
