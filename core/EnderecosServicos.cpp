/*
 * Loads, saves and lists the addresses of the services the program calls. Loading takes the
 * sequence settings from ConfiguracaoServicoSequencia and the news and help servers from
 * [ServicosWeb] of the same INI. Servicos() builds its rows from the values held in memory at that
 * moment, so edits show there before grava() stores them. Saving covers the host and server fields
 * alone; UsaIntranet, Namespace and the limits are not written.
 */
#include "EnderecosServicos.h"
#include "ServicosPadrao.h"
#include "VEKDatamodulePrincipal.h"
#include "VEKLibDB.h"
#include "log/Log.h"
#include "platform/inifile/IniFile.h"

namespace vek {

namespace {

const QString kSecaoSequencia = QStringLiteral("ServicoSequencia");
const QString kSecaoWeb = QStringLiteral("ServicosWeb");
// The version page the main window reads after the login.
const QString kPaginaTransmissao = QStringLiteral("/ganto/ctrl/GANTO/PELDRA/LOGIN?ACAO=VERIFICAR&versao=1.06.00");

// Splits the URL over two fields: scheme https, host srv and path /ws/a become "https" and
// "srv/ws/a".
TWebService linha(qint64 id, const QString &descricao, const QUrl &url)
{
    TWebService w;
    w.ID_WEB_SERVICE = id;
    w.DS_WEB_SERVICE = descricao;
    w.DS_HTTP_HTTPS = url.scheme();
    // RemoveScheme drops "https:" but keeps the "//" before the host, so that is cut separately.
    QString semEsquema = url.toString(QUrl::RemoveScheme);
    if (semEsquema.startsWith(QLatin1String("//")))
        semEsquema.remove(0, 2);
    w.DS_URL_WEB_SERVICE = semEsquema;
    w.ATIVO = QStringLiteral("X");
    return w;
}

} // namespace

EnderecosServicos EnderecosServicos::carrega() { return carrega(TdmPrincipal::CaminhoIni()); }

EnderecosServicos EnderecosServicos::carrega(const QString &caminhoIni)
{
    EnderecosServicos e;
    e.sequencia = troca::ConfiguracaoServicoSequencia::carrega(caminhoIni);
    // The sequence settings are already in place here, so a failure while reading this section
    // costs only the two servers, which keep their defaults.
    try {
        const ini::IniFile ini(caminhoIni);
        const auto texto = [&](const char *chave, QString &destino) {
            const QString v = ini.le(kSecaoWeb, QString::fromLatin1(chave)).trimmed();
            if (!v.isEmpty())
                destino = v;
        };
        texto("ServidorNoticias", e.servidorNoticias);
        texto("ServidorAjuda", e.servidorAjuda);
    } catch (const std::exception &ex) {
        VEK_LOG_ERRO("{2B9D4C71-5E08-4A3F-B6C2-8D1E7F0A9354}", ex);
    }
    return e;
}

// If a host is saved blank, carrega() ignores the empty value and the default applies again.
void EnderecosServicos::grava(const QString &caminhoIni) const
{
    SetValoresIni(caminhoIni, kSecaoSequencia, QStringLiteral("HostInternet"), sequencia.hostInternet.trimmed());
    SetValoresIni(caminhoIni, kSecaoSequencia, QStringLiteral("HostIntranet"), sequencia.hostIntranet.trimmed());
    SetValoresIni(caminhoIni, kSecaoSequencia, QStringLiteral("HostWebIntranet"), sequencia.hostWebIntranet.trimmed());
    SetValoresIni(caminhoIni, kSecaoSequencia, QStringLiteral("HostTeste"), sequencia.hostTeste.trimmed());
    SetValoresIni(caminhoIni, kSecaoWeb, QStringLiteral("ServidorNoticias"), servidorNoticias.trimmed());
    SetValoresIni(caminhoIni, kSecaoWeb, QStringLiteral("ServidorAjuda"), servidorAjuda.trimmed());
}

QUrl EnderecosServicos::endereco(const QString &servidor, const QString &caminho)
{
    return vek::servicos::enderecoServico(servidor, caminho);
}

// The ids name services, not positions: with the intranet in use the order is 1, 2, 6, 3, 4, 5;
// without it, or under the test flag, it is 1, 3, 4, 5. Look a row up by ID_WEB_SERVICE, not by
// index.
QList<TWebService> EnderecosServicos::Servicos() const
{
    using troca::TipoServico;
    QList<TWebService> lista;
    if (sequencia.versaoTeste) {
        // Under the test flag every sequence call goes to pre-production.
        lista << linha(1, QStringLiteral("Recepção/Cancelamento de Sequência Numérica (Internet) - (PRÉ PRODUÇÃO)"),
                       sequencia.enderecoWsdl(TipoServico::Teste));
    } else {
        lista << linha(1, QStringLiteral("Recepção/Cancelamento de Sequência Numérica (Internet)"),
                       sequencia.enderecoWsdl(TipoServico::Internet));
        if (sequencia.usaIntranet) {
            lista << linha(2, QStringLiteral("Recepção/Cancelamento de Sequência Numérica (Intranet)"),
                           sequencia.enderecoWsdl(TipoServico::Intranet));
            // The page whose answer tells the sequence client that the
            // intranet is there (its "Portal (Intranet)" host).
            lista << linha(6, QStringLiteral("Portal da Intranet (acesso à Intranet)"),
                           QUrl(sequencia.enderecoVerificacao(false)));
        }
    }
    lista << linha(3, QStringLiteral("Atualização de Notícias"),
                   endereco(servidorNoticias, QStringLiteral("/ws/NoticiasAplicativosService?wsdl")));
    // Built from hostInternet even under the test flag, which redirects the sequence service
    // alone. That setting is a bare host, so the scheme is added here, whereas the news and help
    // servers may carry their own.
    lista << linha(4, QStringLiteral("Transmissão de Arquivos"),
                   endereco(QStringLiteral("https://") + sequencia.hostInternet, kPaginaTransmissao));
    lista << linha(5, QStringLiteral("Atualização de Ajuda"),
                   endereco(servidorAjuda, QStringLiteral("/ws/WSSembriosService?wsdl")));
    return lista;
}

} // namespace vek
