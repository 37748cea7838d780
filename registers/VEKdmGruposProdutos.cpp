#include "VEKdmGruposProdutos.h"
#include "VEKdmProdutos.h"

namespace {
TdmGruposProdutos *g_dmGruposProdutos = nullptr;
}

TdmGruposProdutos::TdmGruposProdutos(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmGruposProdutos"), dm),
      cdsGrupos_Produtos(conjunto(QStringLiteral("cdsGrupos_Produtos"))),
      cdsLkpGrupos_Produtos(conjunto(QStringLiteral("cdsLkpGrupos_Produtos")))
{
    cdsLkpGrupos_Produtos.aposRolar = [this](vek::dataset::ConjuntoDados &c) {
        cdsLkpGrupos_ProdutosAfterScroll(c);
    };
}

void TdmGruposProdutos::cdsLkpGrupos_ProdutosAfterScroll(vek::dataset::ConjuntoDados &cds)
{
    if (cds.vazio())
        return;
    const QString codigo = cds.campo(QStringLiteral("COD_GRUPO")).comoTexto().trimmed();
    if (codigo.isEmpty())
        return;
    if (TdmProdutos *produtos = dmProdutos())
        produtos->FiltraProdutosGrupo(codigo);
}

TdmGruposProdutos *dmGruposProdutos() { return g_dmGruposProdutos; }
void defineDmGruposProdutos(TdmGruposProdutos *dm) { g_dmGruposProdutos = dm; }
