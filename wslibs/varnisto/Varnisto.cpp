// Varnisto: the news messages of a program, from the department's news
// service (NoticiasAplicativosService). The answer text is handed back as the
// service sent it; the contract of the export is comum/ExportacaoWeb.h.
#include "wslibs/comum/ConfiguracaoServicosWeb.h"
#include "wslibs/comum/ExecucaoWeb.h"
#include "wslibs/comum/ExportacaoWeb.h"
#include "wslibs/comum/ServicoWeb.h"

using namespace vek;

namespace {

QString RetornaMensagensAtualizacaoQt(const QString &nomeApp, const QString &versaoApp)
{
    const auto config = wslibs::ConfiguracaoServicosWeb::carrega();
    const wslibs::DescricaoServico descricao{
        wslibs::ConfiguracaoServicosWeb::endereco(config.servidorNoticias,
                                                  QStringLiteral("/ws/NoticiasAplicativosService?wsdl")),
        QStringLiteral("NoticiasAplicativosService"), QStringLiteral("NoticiasAplicativosPort")};
    const soap::Chamada chamada{QStringLiteral("RetornaMensagensAtualizacao"),
                                config.namespaceServico,
                                {soap::Parametro::texto(QStringLiteral("NomeApp"), nomeApp),
                                 soap::Parametro::texto(QStringLiteral("VersaoApp"), versaoApp)},
                                QStringLiteral("return")};
    return wslibs::chamaServico(descricao, chamada, config.tempoLimiteMs);
}

} // namespace

VEK_EXPORTA int RetornaMensagensAtualizacao(char **resultado, const char *NomeApp, const char *VersaoApp)
{
    return wslibs::executa(resultado, [&] {
        return RetornaMensagensAtualizacaoQt(wslibs::deUtf8(NomeApp), wslibs::deUtf8(VersaoApp));
    });
}
