/*
 * Keeps a read-only dataset on the TB_SEMBRIO rows of one help number. The constructor sets the
 * connection source, the SELECT and the fields but opens nothing; CarregaAjuda must run before
 * there are rows to show. The main module is held by reference and has to outlive the object.
 */
#include "VEKdmSembrio.h"
#include "VEKDatamodulePrincipal.h"

using namespace vek;

namespace {
TdmSembrio *g_dmSembrio = nullptr;
}

TdmSembrio::TdmSembrio(TdmPrincipal &dm) : cdsSembrio(QStringLiteral("cdsSembrio")), m_dm(dm)
{
    dataset::Provedor prvSembrio;
    prvSembrio.conexao = [this]() -> db::Conexao & { return m_dm.MainConnection(); };
    prvSembrio.transacaoAtual = [this] { return m_dm.TransacaoAtual(); };
    cdsSembrio.defineProvedor(prvSembrio);
    cdsSembrio.defineSql(QStringLiteral(
        "SELECT ID_SEMBRIO, CD_CAMPO_APLICATIVO, DS_TITULO_AJUDA, DS_CONTEUDO_AJUDA, DT_ALTERACAO FROM TB_SEMBRIO "
        "WHERE CD_CAMPO_APLICATIVO = :CD_CAMPO_APLICATIVO ORDER BY ID_SEMBRIO"));
    for (const char *campo :
         {"ID_SEMBRIO", "CD_CAMPO_APLICATIVO", "DS_TITULO_AJUDA", "DS_CONTEUDO_AJUDA", "DT_ALTERACAO"}) {
        dataset::DefinicaoCampo d;
        d.nome = QLatin1String(campo);
        d.somenteLeitura = true;
        cdsSembrio.declara(d);
    }
}

void TdmSembrio::CarregaAjuda(int idAjuda)
{
    // The number is bound while the dataset is closed, and the opening that follows runs the
    // SELECT with it. A number without rows gives an empty dataset.
    cdsSembrio.fecha();
    cdsSembrio.defineParametro(QStringLiteral("CD_CAMPO_APLICATIVO"), idAjuda);
    cdsSembrio.abre();
}

TdmSembrio *dmSembrio() { return g_dmSembrio; }
void defineDmSembrio(TdmSembrio *dm) { g_dmSembrio = dm; }
