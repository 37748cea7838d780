/*
 * Sends the three operations of the numeric-sequence service over SOAP, each through a proxy
 * object bound to one endpoint kind. A factory builds the proxy and its constructor settles the
 * address. A public operation then has a static builder describe the request and hands it to
 * executa, which resolves the endpoint, posts the request and turns the service's own fault into
 * Exception2. Nothing in the proxy changes after construction, and the namespace in the settings
 * serves both to build requests and to recognise that fault.
 */
#include "VEKServicosSequenciasNumericasWs.h"

using namespace vek;
using vek::soap::Parametro;

ServicosSequenciasNumericasDorsel::ServicosSequenciasNumericasDorsel(troca::TipoServico tipo, bool UseWSDL,
                                                                     const QString &Addr,
                                                                     const troca::ConfiguracaoServicoSequencia &config)
    : m_tipo(tipo), m_usaWsdl(UseWSDL), m_endereco(Addr), m_config(config)
{
    // Only an empty Addr is replaced. A given one must suit UseWSDL: with UseWSDL true, executa
    // fetches the WSDL from it, otherwise the request is posted straight to it.
    if (m_endereco.isEmpty())
        m_endereco = (UseWSDL ? config.enderecoWsdl(tipo) : config.enderecoDireto(tipo)).toString();
}

// The quoted names are what travels, not the C++ parameter names: id goes out as
// identificadorSequenciaNumerica. The last string names the return element whose text becomes the
// answer.
soap::Chamada ServicosSequenciasNumericasDorsel::chamadaCancelar(const QString &ns, qint64 inicio, qint64 fim,
                                                                 qint64 id, const QString &login,
                                                                 const QString &senha, const QString &dominio)
{
    return {QStringLiteral("cancelarSequenciaNumerica"), ns,
            {Parametro::longo(QStringLiteral("inicioSequencia"), inicio),
             Parametro::longo(QStringLiteral("fimSequencia"), fim),
             Parametro::longo(QStringLiteral("identificadorSequenciaNumerica"), id),
             Parametro::texto(QStringLiteral("login"), login), Parametro::texto(QStringLiteral("senha"), senha),
             Parametro::texto(QStringLiteral("dominio"), dominio)},
            QStringLiteral("cancelarSequenciaNumericaReturn")};
}

// The sequence id is called idSequencia in this operation but identificadorSequenciaNumerica in
// the cancellation, so the two names must not be unified.
soap::Chamada ServicosSequenciasNumericasDorsel::chamadaInstalar(const QString &ns, qint64 id, const QString &hash,
                                                                 const QString &login, const QString &senha,
                                                                 const QString &dominio)
{
    return {QStringLiteral("instalarSequenciaNumerica"), ns,
            {Parametro::longo(QStringLiteral("idSequencia"), id),
             Parametro::texto(QStringLiteral("hashMaquina"), hash), Parametro::texto(QStringLiteral("login"), login),
             Parametro::texto(QStringLiteral("senha"), senha), Parametro::texto(QStringLiteral("dominio"), dominio)},
            QStringLiteral("instalarSequenciaNumericaReturn")};
}

// The domain travels as siglaDominio here and as dominio in the other two operations. The
// requester's identification is text, not a number, so leading zeros survive.
soap::Chamada ServicosSequenciasNumericasDorsel::chamadaRecuperar(const QString &ns, const QString &identificacao,
                                                                  const QString &login, const QString &senha,
                                                                  const QString &sigla)
{
    return {QStringLiteral("recuperarSequenciasNumericasDisponiveis"), ns,
            {Parametro::texto(QStringLiteral("identificacaoSolicitante"), identificacao),
             Parametro::texto(QStringLiteral("login"), login), Parametro::texto(QStringLiteral("senha"), senha),
             Parametro::texto(QStringLiteral("siglaDominio"), sigla)},
            QStringLiteral("recuperarSequenciasNumericasDisponiveisReturn")};
}

QString ServicosSequenciasNumericasDorsel::executa(const soap::Chamada &chamada)
{
    // One client, with the configured time limit, serves both the WSDL lookup and the call itself.
    soap::ClienteSoap cliente(m_config.tempoLimiteMs);
    QUrl endereco(m_endereco);
    if (m_usaWsdl) {
        // The WSDL address without its query, so a path ending in servico?wsdl becomes servico.
        // The null QString also drops the question mark, which an empty but non-null one would
        // keep.
        QUrl direto = endereco;
        direto.setQuery(QString());
        endereco = cliente.enderecoPorWsdl(endereco, kServico, kPorta, direto);
    }
    // The WSDL lookup stays outside this block, so whatever it throws reaches the caller
    // untranslated.
    try {
        return cliente.chama(endereco, chamada);
    } catch (const soap::FalhaSoap &f) {
        // Name, namespace and the message child must all match. Without the contains test, a
        // detail lacking that child would become an Exception2 with an empty text.
        if (f.detalheNome() == u"Exception" && f.detalheNamespace() == m_config.namespaceServico
            && f.detalheFilhos().contains(QStringLiteral("message")))
            throw Exception2(f.detalheFilhos().value(QStringLiteral("message")));
        // The bare throw passes on the same exception object with its real type; throwing f by
        // name would copy it as a plain FalhaSoap.
        throw;
    }
}

QString ServicosSequenciasNumericasDorsel::cancelarSequenciaNumerica(qint64 inicioSequencia, qint64 fimSequencia,
                                                                     qint64 identificadorSequenciaNumerica,
                                                                     const QString &login, const QString &senha,
                                                                     const QString &dominio)
{
    return executa(chamadaCancelar(m_config.namespaceServico, inicioSequencia, fimSequencia,
                                   identificadorSequenciaNumerica, login, senha, dominio));
}

QString ServicosSequenciasNumericasDorsel::instalarSequenciaNumerica(qint64 idSequencia, const QString &hashMaquina,
                                                                     const QString &login, const QString &senha,
                                                                     const QString &dominio)
{
    return executa(chamadaInstalar(m_config.namespaceServico, idSequencia, hashMaquina, login, senha, dominio));
}

QString ServicosSequenciasNumericasDorsel::recuperarSequenciasNumericasDisponiveis(
    const QString &identificacaoSolicitante, const QString &login, const QString &senha, const QString &siglaDominio)
{
    return executa(chamadaRecuperar(m_config.namespaceServico, identificacaoSolicitante, login, senha, siglaDominio));
}

// The subclasses only inherit the constructor, so the match between class and TipoServico is made
// in these three factories alone. The caller owns the proxy, which keeps its own copy of config.
std::unique_ptr<ServicosSequenciasNumericasDorselInternet>
GetServicosSequenciasNumericasDorselInternet(bool UseWSDL, const QString &Addr,
                                             const troca::ConfiguracaoServicoSequencia &config)
{
    return std::make_unique<ServicosSequenciasNumericasDorselInternet>(troca::TipoServico::Internet, UseWSDL, Addr,
                                                                       config);
}

std::unique_ptr<ServicosSequenciasNumericasDorselIntranet>
GetServicosSequenciasNumericasDorselIntranet(bool UseWSDL, const QString &Addr,
                                             const troca::ConfiguracaoServicoSequencia &config)
{
    return std::make_unique<ServicosSequenciasNumericasDorselIntranet>(troca::TipoServico::Intranet, UseWSDL, Addr,
                                                                       config);
}

std::unique_ptr<ServicosSequenciasNumericasDorselTeste>
GetServicosSequenciasNumericasDorselTeste(bool UseWSDL, const QString &Addr,
                                          const troca::ConfiguracaoServicoSequencia &config)
{
    return std::make_unique<ServicosSequenciasNumericasDorselTeste>(troca::TipoServico::Teste, UseWSDL, Addr, config);
}
