#include "ServicoAjudaNoticiasFalso.h"
#include <QTcpSocket>
#include <QXmlStreamReader>

ServicoAjudaNoticiasFalso::ServicoAjudaNoticiasFalso(const QString &namespaceServico, QObject *parent)
    : QObject(parent), m_ns(namespaceServico)
{
    connect(&m_servidor, &QTcpServer::newConnection, this, &ServicoAjudaNoticiasFalso::novaConexao);
    if (!m_servidor.listen(QHostAddress::LocalHost, 0))
        qFatal("ServicoAjudaNoticiasFalso: listen failed");
    m_porta = m_servidor.serverPort();
}

ServicoAjudaNoticiasFalso::~ServicoAjudaNoticiasFalso()
{
    for (auto it = m_buffers.keyBegin(); it != m_buffers.keyEnd(); ++it)
        (*it)->abort();
}

QString ServicoAjudaNoticiasFalso::servidor() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_porta); }

void ServicoAjudaNoticiasFalso::modo(const QString &operacao, Modo modo, const QString &mensagem)
{
    m_modos[operacao] = {modo, mensagem};
}

QList<ServicoAjudaNoticiasFalso::Pedido> ServicoAjudaNoticiasFalso::chamadas() const
{
    QList<Pedido> r;
    for (const Pedido &p : m_pedidos)
        if (p.metodo == "POST")
            r.append(p);
    return r;
}

int ServicoAjudaNoticiasFalso::contagem(const QString &operacao) const
{
    int n = 0;
    for (const Pedido &p : m_pedidos)
        n += p.operacao == operacao;
    return n;
}

void ServicoAjudaNoticiasFalso::novaConexao()
{
    while (QTcpSocket *s = m_servidor.nextPendingConnection()) {
        s->setParent(this);
        m_buffers.insert(s, {});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { leDados(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            m_buffers.remove(s);
            s->deleteLater();
        });
    }
}

void ServicoAjudaNoticiasFalso::leDados(QTcpSocket *s)
{
    QByteArray &b = m_buffers[s];
    b += s->readAll();
    const qsizetype fim = b.indexOf("\r\n\r\n");
    if (fim < 0)
        return;
    Pedido p;
    const QList<QByteArray> linhas = b.left(fim).split('\n');
    const QList<QByteArray> primeira = linhas.value(0).trimmed().split(' ');
    p.metodo = primeira.value(0);
    p.caminho = primeira.value(1);
    qsizetype tamanho = 0;
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const qsizetype dp = linhas[i].indexOf(':');
        if (dp > 0 && linhas[i].left(dp).trimmed().toLower() == "content-length")
            tamanho = linhas[i].mid(dp + 1).trimmed().toLongLong();
    }
    if (b.size() < fim + 4 + tamanho)
        return;
    p.corpo = b.mid(fim + 4, tamanho);
    b.clear();
    if (p.metodo == "GET") {
        p.operacao = p.caminho.startsWith("/versao") ? kVersao : QStringLiteral("wsdl");
    } else {
        QXmlStreamReader x(p.corpo);
        int profundidade = 0;
        QString atual;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                ++profundidade;
                if (profundidade == 3)
                    p.operacao = x.name().toString();
                else if (profundidade == 4)
                    atual = x.name().toString();
            } else if (x.isEndElement()) {
                --profundidade;
            } else if (x.isCharacters() && profundidade == 4) {
                p.campos[atual] += x.text().toString();
            }
        }
    }
    m_pedidos.append(p);
    atende(s, p);
}

void ServicoAjudaNoticiasFalso::envia(QTcpSocket *s, int status, const QByteArray &tipo, const QByteArray &corpo)
{
    const QByteArray texto = status == 200 ? "OK" : status == 404 ? "Not Found" : "Internal Server Error";
    s->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + texto + "\r\nContent-Type: " + tipo
             + "\r\nContent-Length: " + QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo);
    s->disconnectFromHost();
}

void ServicoAjudaNoticiasFalso::atende(QTcpSocket *s, const Pedido &p)
{
    const auto [modo, mensagem] = m_modos.value(p.operacao, {Modo::Responde, QString()});
    switch (modo) {
    case Modo::Trava:
        return;
    case Modo::ErroHttp:
        envia(s, 500, "text/plain", "erro interno");
        return;
    case Modo::Falha: {
        const QString detalhe = p.operacao == kNoticias ? QStringLiteral("MulvetaAmbienteException")
                                                        : QStringLiteral("Exception");
        envia(s, 500, "text/xml; charset=utf-8",
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
                             "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
                             "<faultcode>soap:Server</faultcode><faultstring>%1</faultstring><detail>"
                             "<ns2:%3 xmlns:ns2=\"%2\"><message>%1</message></ns2:%3></detail>"
                             "</soap:Fault></soap:Body></soap:Envelope>")
                  .arg(mensagem.toHtmlEscaped(), m_ns, detalhe)
                  .toUtf8());
        return;
    }
    case Modo::Responde:
        break;
    }
    if (p.operacao == kVersao) {
        envia(s, 200, "text/xml; charset=utf-8", m_respostas.value(kVersao).toUtf8());
        return;
    }
    if (p.operacao == u"wsdl") {
        envia(s, 200, "text/xml; charset=utf-8", wsdl(p.caminho));
        return;
    }
    const QString retorno = p.operacao == kNoticias ? QStringLiteral("return") : p.operacao + QStringLiteral("Return");
    const QString corpo = m_respostas.contains(p.operacao)
                              ? QStringLiteral("<%1>%2</%1>").arg(retorno, m_respostas[p.operacao].toHtmlEscaped())
                              : QString();
    envia(s, 200, "text/xml; charset=utf-8",
          QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
                         "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                         "<ns2:%1Response xmlns:ns2=\"%2\">%3</ns2:%1Response></soap:Body></soap:Envelope>")
              .arg(p.operacao, m_ns, corpo)
              .toUtf8());
}

QByteArray ServicoAjudaNoticiasFalso::wsdl(const QByteArray &caminho) const
{
    const bool ajuda = caminho.contains("WSSembriosService");
    const QString servico = ajuda ? QStringLiteral("WSSembriosService") : QStringLiteral("NoticiasAplicativosService");
    const QString porta = ajuda ? QStringLiteral("WSSembriosPort") : QStringLiteral("NoticiasAplicativosPort");
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
                          "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" targetNamespace=\"%1\" name=\"%2\">"
                          "<service name=\"%2\"><port name=\"%3\" binding=\"tns:%3Binding\">"
                          "<soap:address location=\"http://127.0.0.1:%4/ws/%2\"/>"
                          "</port></service></definitions>")
        .arg(m_ns, servico, porta)
        .arg(m_porta)
        .toUtf8();
}
