/*
 * Describes a read-only dataset over TB_MENSAGENS_ONLINE, sorted by DT_MENSAGEM from newest to
 * oldest. The constructor does the whole job: it binds the main data module, then gives the
 * dataset its connection source, its SELECT and its labelled fields. It does not open the dataset;
 * that is left to whoever uses it.
 */
#include "VEKdmNoticiasAplicativo.h"
#include "ExigeModulo.h"
#include "VEKDatamodulePrincipal.h"

using namespace vek;

TdmNoticiasAplicativo::TdmNoticiasAplicativo(TdmPrincipal *dm)
    : cdsNoticiasAplicativo(QStringLiteral("cdsNoticiasAplicativo")), m_dm(exigeModulo(dm ? dm : dmPrincipal(), "dmPrincipal"))
{
    dataset::Provedor prv;
    // Both callbacks capture this and ask the main module at the moment they are called, so the
    // object has to stay at one address.
    prv.conexao = [this]() -> db::Conexao & { return m_dm.MainConnection(); };
    prv.transacaoAtual = [this] { return m_dm.TransacaoAtual(); };
    cdsNoticiasAplicativo.defineProvedor(prv);
    cdsNoticiasAplicativo.defineSql(QStringLiteral(
        "SELECT ID_MENSAGENS_ONLINE, COD_MENSAGEM, DS_TITULO, DS_MENSAGEM, DT_MENSAGEM, DT_INCLUSAO_NA_BASE "
        "FROM TB_MENSAGENS_ONLINE ORDER BY DT_MENSAGEM DESC"));
    const QList<QPair<const char *, QString>> campos = {
        {"ID_MENSAGENS_ONLINE", {}},
        {"COD_MENSAGEM", {}},
        {"DS_TITULO", QStringLiteral("Título Notícia")},
        {"DS_MENSAGEM", QStringLiteral("Descrição da Notícia")},
        {"DT_MENSAGEM", QStringLiteral("Data da Notícia")},
        {"DT_INCLUSAO_NA_BASE", {}},
    };
    for (const auto &c : campos) {
        dataset::DefinicaoCampo d;
        d.nome = QLatin1String(c.first);
        d.rotulo = c.second;
        d.somenteLeitura = true;
        cdsNoticiasAplicativo.declara(d);
    }
}
