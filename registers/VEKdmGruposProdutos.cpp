/*
 * Sorts both product group lists by name under Brazilian rules and links the invoice items' list
 * to the products. Moving to a row in cdsLkpGrupos_Produtos fires the scroll hook, which passes
 * the group code to the product module.
 */
#include "VEKdmGruposProdutos.h"
#include "VEKdmProdutos.h"
#include <QLocale>

namespace {
TdmGruposProdutos *g_dmGruposProdutos = nullptr;
}

TdmGruposProdutos::TdmGruposProdutos(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmGruposProdutos"), dm),
      cdsGrupos_Produtos(conjunto(QStringLiteral("cdsGrupos_Produtos"))),
      cdsLkpGrupos_Produtos(conjunto(QStringLiteral("cdsLkpGrupos_Produtos")))
{
    // The database orders by code point ("MÁQUINAS" after "MUDANÇA"); the
    // lists order as a Brazilian user reads them.
    for (vek::dataset::ConjuntoDados *c : {&cdsGrupos_Produtos, &cdsLkpGrupos_Produtos}) {
        c->defineColacao(QLocale(QLocale::Portuguese, QLocale::Brazil));
        c->defineOrdem({QStringLiteral("DESC_GRUPO")});
    }
    cdsLkpGrupos_Produtos.aposRolar = [this](vek::dataset::ConjuntoDados &c) {
        cdsLkpGrupos_ProdutosAfterScroll(c);
    };
}

void TdmGruposProdutos::cdsLkpGrupos_ProdutosAfterScroll(vek::dataset::ConjuntoDados &cds)
{
    // An empty list or a blank code leaves the product list with the filter it had.
    if (cds.vazio())
        return;
    const QString codigo = cds.campo(QStringLiteral("COD_GRUPO")).comoTexto().trimmed();
    if (codigo.isEmpty())
        return;
    // The product module may not be defined yet; the scroll then has no effect.
    if (TdmProdutos *produtos = dmProdutos())
        produtos->FiltraProdutosGrupo(codigo);
}

TdmGruposProdutos *dmGruposProdutos() { return g_dmGruposProdutos; }
void defineDmGruposProdutos(TdmGruposProdutos *dm) { g_dmGruposProdutos = dm; }
