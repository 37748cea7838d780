// Sembrio: the field-help texts of a program, from the department's
// help-text service (WSSembriosService). The answer text is handed back as
// the service sent it; the contract of the export is comum/ExportacaoWeb.h.
#include "wslibs/comum/ConfiguracaoServicosWeb.h"
#include "wslibs/comum/ExecucaoWeb.h"
#include "wslibs/comum/ExportacaoWeb.h"
#include "wslibs/comum/ServicoWeb.h"

using namespace vek;

namespace {

QString RetornaSembrioQt(const QString &codTipoAplicativo, const QString &ultimaDataAtualizacao)
{
    const auto config = wslibs::ConfiguracaoServicosWeb::carrega();
    const wslibs::DescricaoServico descricao{
        wslibs::ConfiguracaoServicosWeb::endereco(config.servidorAjuda, QStringLiteral("/ws/WSSembriosService?wsdl")),
        QStringLiteral("WSSembriosService"), QStringLiteral("WSSembriosPort")};
    const soap::Chamada chamada{QStringLiteral("retornaSembrios"),
                                config.namespaceServico,
                                {soap::Parametro::texto(QStringLiteral("codTipoPeldraUrx"), codTipoAplicativo),
                                 soap::Parametro::texto(QStringLiteral("ultimaDataAtualizacao"), ultimaDataAtualizacao)},
                                QStringLiteral("retornaSembriosReturn")};
    return wslibs::chamaServico(descricao, chamada, config.tempoLimiteMs);
}

} // namespace

VEK_EXPORTA int RetornaSembrio(char **resultado, const char *CodTipoAplicativo, const char *ultimaDataAtualizacao)
{
    return wslibs::executa(resultado, [&] {
        return RetornaSembrioQt(wslibs::deUtf8(CodTipoAplicativo), wslibs::deUtf8(ultimaDataAtualizacao));
    });
}
