// VEKOffline: the three operations of the department's numeric-sequence
// service as nine flat exports, one per operation and endpoint kind (internet
// over HTTPS, intranet with the older RPC/encoded binding, homologation). No
// program of this system loads it; it is offered to the department's other
// tools. Each export returns the answer text unchanged under the contract of
// comum/ExportacaoWeb.h.
#include "wslibs/comum/ConfiguracaoServicosWeb.h"
#include "wslibs/comum/ExecucaoWeb.h"
#include "wslibs/comum/ExportacaoWeb.h"
#include "wslibs/comum/ServicoWeb.h"

#include <cstdint>

using namespace vek;
using soap::Parametro;

namespace {

// The endpoint kind, from which Contexto derives scheme, host, port name, namespace, SOAP style
// and answer element.
enum class Tipo { Internet, Intranet, Homologacao };

// Used twice in a call: in the path of the description's address and as the service name looked up
// in that description. A change here moves both.
const QString kServico = QStringLiteral("ServicosSequenciasNumericasVEKService");

// Joins the settings and the endpoint kind for one call. The helpers below build it inside the
// function they give to executa, so an exception raised while building or calling becomes an error
// text for the export's caller.
struct Contexto {
    // This initialiser reads the INI whenever a Contexto is built, so an edited file takes effect
    // at the next call without reloading the library.
    wslibs::ConfiguracaoServicosWeb config = wslibs::ConfiguracaoServicosWeb::carrega();
    Tipo tipo;

    // Internet and homologation share one namespace; the intranet has its own setting.
    QString ns() const { return tipo == Tipo::Intranet ? config.namespaceIntranet : config.namespaceSequencia; }
    soap::Estilo estilo() const
    {
        return tipo == Tipo::Intranet ? soap::Estilo::RpcCodificado : soap::Estilo::DocumentoLiteral;
    }
    // The RPC answer names its return part after the interface: take the
    // wrapper's first child there.
    QString retorno(const QString &operacao) const
    {
        // For the other kinds "instalarSequenciaNumerica" gives "instalarSequenciaNumericaReturn".
        return tipo == Tipo::Intranet ? QString() : operacao + QStringLiteral("Return");
    }

    QString chama(const QString &operacao, const QList<Parametro> &parametros) const
    {
        wslibs::DescricaoServico d;
        d.servico = kServico;
        // Each kind must set both wsdl and porta, which otherwise stay empty. A new kind also
        // needs a look at ns, estilo and retorno, which treat whatever is not Intranet alike.
        switch (tipo) {
        case Tipo::Internet:
            d.wsdl = wslibs::ConfiguracaoServicosWeb::endereco(
                QStringLiteral("https"), config.hostInternet, QStringLiteral("/ws/%1?wsdl").arg(kServico));
            d.porta = QStringLiteral("ServicosSequenciasNumericasVEKPort");
            break;
        case Tipo::Intranet:
            // The query is in capitals and the port name lacks the "Port" ending of the two other
            // kinds, so these texts cannot be shared among the cases.
            d.wsdl = wslibs::ConfiguracaoServicosWeb::endereco(
                QStringLiteral("http"), config.hostIntranet, QStringLiteral("/ws/%1?WSDL").arg(kServico));
            d.porta = QStringLiteral("ServicosSequenciasNumericasVEK");
            break;
        case Tipo::Homologacao:
            // Differs from the internet case in scheme and host alone; port, namespace, style and
            // answer element are the same.
            d.wsdl = wslibs::ConfiguracaoServicosWeb::endereco(
                QStringLiteral("http"), config.hostHomologacao, QStringLiteral("/ws/%1?wsdl").arg(kServico));
            d.porta = QStringLiteral("ServicosSequenciasNumericasVEKPort");
            break;
        }
        // Filled by position: operation, namespace, parameters, answer element, style. The last
        // three derived values come from the same tipo and so always fit together.
        soap::Chamada c{operacao, ns(), parametros, retorno(operacao), estilo()};
        // The limit comes from [ServicoSequencia], separate from the one for help texts and news.
        return wslibs::chamaServico(d, c, config.tempoLimiteSequenciaMs);
    }
};

// Like instalar and cancelar, captures its arguments by reference, which holds because executa
// runs the function before it returns. A null text is still sent, as an empty parameter.
int recuperar(Tipo tipo, char **resultado, const char *identificacaoSolicitante, const char *login,
              const char *senha, const char *siglaDominio)
{
    return wslibs::executa(resultado, [&] {
        // Only tipo is named, so config falls back to its own initialiser and is loaded here.
        Contexto c{.tipo = tipo};
        // The parameter names are part of the message: the domain goes as "siglaDominio" here but
        // as "dominio" in the two other operations.
        return c.chama(QStringLiteral("recuperarSequenciasNumericasDisponiveis"),
                       {Parametro::texto(QStringLiteral("identificacaoSolicitante"), wslibs::deUtf8(identificacaoSolicitante)),
                        Parametro::texto(QStringLiteral("login"), wslibs::deUtf8(login)),
                        Parametro::texto(QStringLiteral("senha"), wslibs::deUtf8(senha)),
                        Parametro::texto(QStringLiteral("siglaDominio"), wslibs::deUtf8(siglaDominio))});
    });
}

// The identifier goes through Parametro::longo, so a value above 2147483647, too large for a
// 32-bit int, is passed whole.
int instalar(Tipo tipo, char **resultado, int64_t idSequencia, const char *hashMaquina, const char *login,
             const char *senha, const char *dominio)
{
    return wslibs::executa(resultado, [&] {
        Contexto c{.tipo = tipo};
        return c.chama(QStringLiteral("instalarSequenciaNumerica"),
                       {Parametro::longo(QStringLiteral("idSequencia"), idSequencia),
                        Parametro::texto(QStringLiteral("hashMaquina"), wslibs::deUtf8(hashMaquina)),
                        Parametro::texto(QStringLiteral("login"), wslibs::deUtf8(login)),
                        Parametro::texto(QStringLiteral("senha"), wslibs::deUtf8(senha)),
                        Parametro::texto(QStringLiteral("dominio"), wslibs::deUtf8(dominio))});
    });
}

// The two ends and the identifier share the type int64_t, so swapping them still compiles; keep
// their order equal here, in the macro and at the callers. Their values are sent on without a
// check that the start comes before the end.
int cancelar(Tipo tipo, char **resultado, int64_t inicioSequencia, int64_t fimSequencia,
             int64_t identificadorSequencia, const char *login, const char *senha, const char *dominio)
{
    return wslibs::executa(resultado, [&] {
        Contexto c{.tipo = tipo};
        return c.chama(QStringLiteral("cancelarSequenciaNumerica"),
                       {Parametro::longo(QStringLiteral("inicioSequencia"), inicioSequencia),
                        Parametro::longo(QStringLiteral("fimSequencia"), fimSequencia),
                        Parametro::longo(QStringLiteral("identificadorSequenciaNumerica"), identificadorSequencia),
                        Parametro::texto(QStringLiteral("login"), wslibs::deUtf8(login)),
                        Parametro::texto(QStringLiteral("senha"), wslibs::deUtf8(senha)),
                        Parametro::texto(QStringLiteral("dominio"), wslibs::deUtf8(dominio))});
    });
}

} // namespace

// Defines the three exports of one endpoint kind. ## glues the prefix to the name: internet gives
// internetRecuperarSequenciasDisponiveis, internetInstalarSequencia and internetCancelarSequencia.
// With C linkage the symbol carries no parameter types, so a changed argument list goes unnoticed
// by a caller that looks the function up by name.
#define VEK_EXPORTS_SEQUENCIA(prefixo, tipo)                                                                      \
    VEK_EXPORTA int prefixo##RecuperarSequenciasDisponiveis(char **resultado, const char *identificacaoSolicitante, \
                                                           const char *login, const char *senha,                  \
                                                           const char *siglaDominio)                              \
    {                                                                                                             \
        return recuperar(tipo, resultado, identificacaoSolicitante, login, senha, siglaDominio);                  \
    }                                                                                                             \
    VEK_EXPORTA int prefixo##InstalarSequencia(char **resultado, int64_t idSequencia, const char *hashMaquina,    \
                                               const char *login, const char *senha, const char *dominio)         \
    {                                                                                                             \
        return instalar(tipo, resultado, idSequencia, hashMaquina, login, senha, dominio);                        \
    }                                                                                                             \
    VEK_EXPORTA int prefixo##CancelarSequencia(char **resultado, int64_t inicioSequencia, int64_t fimSequencia,   \
                                               int64_t identificadorSequencia, const char *login,                 \
                                               const char *senha, const char *dominio)                            \
    {                                                                                                             \
        return cancelar(tipo, resultado, inicioSequencia, fimSequencia, identificadorSequencia, login, senha,     \
                        dominio);                                                                                 \
    }

// The prefixes become part of the public symbol names, so renaming one breaks callers. Another
// endpoint kind needs a line here, a value in Tipo and a case in Contexto::chama.
VEK_EXPORTS_SEQUENCIA(internet, Tipo::Internet)
VEK_EXPORTS_SEQUENCIA(intranet, Tipo::Intranet)
VEK_EXPORTS_SEQUENCIA(homologacao, Tipo::Homologacao)
