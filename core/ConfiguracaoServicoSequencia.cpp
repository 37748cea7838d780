/*
 * Turns the [ServicoSequencia] keys of an INI into a settings object, and that object's hosts into
 * URLs. Loading starts from the member defaults, so a key that is blank or below its minimum
 * leaves the default standing, and a std::exception while reading is logged rather than passed on.
 * The address methods all go through monta, which takes host and port from the typed text and adds
 * scheme and path itself.
 */
#include "ConfiguracaoServicoSequencia.h"
#include "VEKDatamodulePrincipal.h"
#include "log/ConfigApp.h"
#include "log/Log.h"
#include "platform/inifile/IniFile.h"

namespace vek::troca {

namespace {

const QString kSecao = QStringLiteral("ServicoSequencia");
const QString kCaminho = QStringLiteral("/ws/ServicosSequenciasNumericasVEKService");

struct HostPorta {
    QString host;
    int porta = -1;
};

// The text "srv:8080/x" gives host "srv" and port 8080; without a port the second field is -1,
// which monta reads as "none typed".
HostPorta separa(const QString &texto)
{
    // Only the authority: a scheme or path typed with the host is ignored.
    QUrl u = QUrl::fromUserInput(texto.trimmed());
    return {u.host(), u.port(-1)};
}

// A typed port wins over portaPadrao. With neither, the URL carries no port and the scheme's own
// applies: "srv" with 443 gives srv:443, with -1 just srv.
QUrl monta(const QString &esquema, const QString &host, int portaPadrao, const QString &caminho)
{
    const HostPorta hp = separa(host);
    QUrl u;
    u.setScheme(esquema);
    u.setHost(hp.host);
    if (hp.porta > 0)
        u.setPort(hp.porta);
    else if (portaPadrao > 0)
        u.setPort(portaPadrao);
    u.setPath(caminho);
    return u;
}

} // namespace

ConfiguracaoServicoSequencia ConfiguracaoServicoSequencia::carrega()
{
    return carrega(TdmPrincipal::CaminhoIni());
}

ConfiguracaoServicoSequencia ConfiguracaoServicoSequencia::carrega(const QString &caminhoIni)
{
    ConfiguracaoServicoSequencia c;
    // Set before the file is opened, so the flag survives an INI that cannot be read.
    if (TConfigApp *config = log::atual())
        c.versaoTeste = config->VersaoTeste();
    try {
        const ini::IniFile ini(caminhoIni);
        const auto texto = [&](const char *chave, QString &destino) {
            const QString v = ini.le(kSecao, QString::fromLatin1(chave)).trimmed();
            if (!v.isEmpty())
                destino = v;
        };
        // Text that is not a number, or is below minimo, changes nothing: TempoLimite=0 keeps
        // 60000.
        const auto inteiro = [&](const char *chave, auto &destino, qint64 minimo) {
            bool ok = false;
            const qint64 v = ini.le(kSecao, QString::fromLatin1(chave)).trimmed().toLongLong(&ok);
            if (ok && v >= minimo)
                destino = static_cast<std::remove_reference_t<decltype(destino)>>(v);
        };
        texto("HostInternet", c.hostInternet);
        texto("HostIntranet", c.hostIntranet);
        texto("HostWebIntranet", c.hostWebIntranet);
        texto("HostTeste", c.hostTeste);
        texto("Namespace", c.namespaceServico);
        const QString intranet = ini.le(kSecao, u"UsaIntranet").trimmed();
        // Only the exact text "0" turns the intranet off; any other non-empty value turns it on.
        if (!intranet.isEmpty())
            c.usaIntranet = intranet != u"0";
        inteiro("TempoLimite", c.tempoLimiteMs, 1);
        inteiro("LimiteNumerosLote", c.limiteNumerosLote, 1);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{5E2B7C1A-8D43-4F0B-9A6E-3C1D2B7F9E44}", e);
    }
    return c;
}

QUrl ConfiguracaoServicoSequencia::enderecoWsdl(TipoServico tipo) const
{
    QUrl u;
    switch (tipo) {
    case TipoServico::Internet: u = monta(QStringLiteral("https"), hostInternet, -1, kCaminho); break;
    case TipoServico::Intranet: u = monta(QStringLiteral("http"), hostIntranet, -1, kCaminho); break;
    case TipoServico::Teste: u = monta(QStringLiteral("http"), hostTeste, -1, kCaminho); break;
    }
    // The query is set apart from the path because setPath would encode a "?" as part of the path.
    u.setQuery(QStringLiteral("wsdl"));
    return u;
}

QUrl ConfiguracaoServicoSequencia::enderecoDireto(TipoServico tipo) const
{
    switch (tipo) {
    case TipoServico::Internet: return monta(QStringLiteral("https"), hostInternet, 443, kCaminho);
    case TipoServico::Intranet: return monta(QStringLiteral("http"), hostIntranet, 80, kCaminho);
    case TipoServico::Teste: return monta(QStringLiteral("http"), hostTeste, -1, kCaminho);
    }
    return {};
}

QString ConfiguracaoServicoSequencia::enderecoVerificacao(bool internet) const
{
    // The internet probe shares the service's host, while the intranet one has a web host of its
    // own, distinct from hostIntranet.
    return monta(internet ? QStringLiteral("https") : QStringLiteral("http"),
                 internet ? hostInternet : hostWebIntranet, -1, QStringLiteral("/ganto"))
        .toString();
}

} // namespace vek::troca
