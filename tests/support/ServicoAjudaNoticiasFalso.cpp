/*
 * Answers the programs' web requests from tables a test fills in. A parsed request reaches
 * recebe(), which works out its operation, records it and hands it to atende(); there the mode is
 * looked up first and the canned text after it. Recording comes before answering, so stalled and
 * failed requests are counted too. Both tables are read at each request, so a test can change them
 * between calls.
 */
#include "ServicoAjudaNoticiasFalso.h"
#include <QTcpServer>
#include <QTcpSocket>
#include <QXmlStreamReader>

ServicoAjudaNoticiasFalso::ServicoAjudaNoticiasFalso(const QString &namespaceServico, QObject *parent)
    : ServidorHttpFalso(parent), m_ns(namespaceServico)
{
    escuta(std::make_unique<QTcpServer>());
}

QString ServicoAjudaNoticiasFalso::servidor() const { return QStringLiteral("http://127.0.0.1:%1").arg(porta()); }

void ServicoAjudaNoticiasFalso::modo(const QString &operacao, Modo modo, const QString &mensagem)
{
    // Replaces the operation's earlier mode; setting Modo::Responde brings the normal answer back.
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
    // GETs count as well, under "wsdl" or kVersao.
    for (const Pedido &p : m_pedidos)
        n += p.operacao == operacao;
    return n;
}

void ServicoAjudaNoticiasFalso::recebe(QTcpSocket *s, const PedidoHttp &http)
{
    Pedido p;
    p.metodo = http.metodo;
    p.caminho = http.caminho;
    p.corpo = http.corpo;
    if (p.metodo == "GET") {
        p.operacao = p.caminho.startsWith("/versao") ? kVersao : QStringLiteral("wsdl");
    } else {
        QXmlStreamReader x(p.corpo);
        // Depth in the SOAP message: Envelope is 1, Body 2, the operation's wrapper 3 and its
        // parameters 4. A broken body ends the loop early, leaving whatever was read up to there.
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
                // Back at depth 3 after a parameter closes, so the blanks between parameters are
                // not taken as text.
                --profundidade;
            } else if (x.isCharacters() && profundidade == 4) {
                // Appended, because the reader may deliver one text in several pieces.
                p.campos[atual] += x.text().toString();
            }
        }
    }
    m_pedidos.append(p);
    atende(s, p);
}

void ServicoAjudaNoticiasFalso::atende(QTcpSocket *s, const Pedido &p)
{
    const auto [modo, mensagem] = m_modos.value(p.operacao, {Modo::Responde, QString()});
    switch (modo) {
    case Modo::Trava:
        // Nothing is sent, so the client waits until its own timeout.
        return;
    case Modo::ErroHttp:
        envia(s, 500, "text/plain", "erro interno");
        return;
    case Modo::Falha:
        envia(s, 500, "text/xml; charset=utf-8",
              falhaSoap(mensagem, m_ns,
                        p.operacao == kNoticias ? QStringLiteral("MulvetaAmbienteException") : QStringLiteral("Exception")));
        return;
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
    // The news operation's result element is plain "return"; others add a suffix, as in
    // retornaSembriosReturn.
    const QString retorno = p.operacao == kNoticias ? QStringLiteral("return") : p.operacao + QStringLiteral("Return");
    // Escaping lets an XML answer travel as text: <a> goes out as &lt;a&gt; and the client's
    // parser restores it. With no canned text the result element is left out, whereas an empty one
    // still yields an empty element.
    const QString corpo = m_respostas.contains(p.operacao)
                              ? QStringLiteral("<%1>%2</%1>").arg(retorno, m_respostas[p.operacao].toHtmlEscaped())
                              : QString();
    envia(s, 200, "text/xml; charset=utf-8", respostaSoap(p.operacao, m_ns, corpo));
}

QByteArray ServicoAjudaNoticiasFalso::wsdl(const QByteArray &caminho) const
{
    // A path without this name gets the news service's description.
    const bool ajuda = caminho.contains("WSSembriosService");
    const QString servico = ajuda ? QStringLiteral("WSSembriosService") : QStringLiteral("NoticiasAplicativosService");
    // Hides the inherited porta(), hence this->porta() below for the port number.
    const QString porta = ajuda ? QStringLiteral("WSSembriosPort") : QStringLiteral("NoticiasAplicativosPort");
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
                          "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" targetNamespace=\"%1\" name=\"%2\">"
                          "<service name=\"%2\"><port name=\"%3\" binding=\"tns:%3Binding\">"
                          "<soap:address location=\"http://127.0.0.1:%4/ws/%2\"/>"
                          "</port></service></definitions>")
        .arg(m_ns, servico, porta)
        .arg(this->porta())
        .toUtf8();
}
