#pragma once
// Product groups in force: the product register's group list, and the invoice
// items' group list, whose current group narrows the items' product list.
#include "VEKdmTabelaReferencia.h"

class TdmGruposProdutos : public TdmTabelaReferencia {
public:
    explicit TdmGruposProdutos(TdmPrincipal *dm = nullptr);

    // Groups in force by name (key COD_GRUPO, shown DESC_GRUPO "GRUPOS").
    vek::dataset::ConjuntoDados &cdsGrupos_Produtos;
    // The same rows for the invoice items; moving to another group runs
    // cdsLkpGrupos_ProdutosAfterScroll.
    vek::dataset::ConjuntoDados &cdsLkpGrupos_Produtos;

    // When the current group has a code, the product lookup of the product
    // register (dmProdutos()->cdsLkpProdutos) is narrowed to that group.
    void cdsLkpGrupos_ProdutosAfterScroll(vek::dataset::ConjuntoDados &cds);
};

// The process-wide instance (set by the start-up, nullptr before).
TdmGruposProdutos *dmGruposProdutos();
void defineDmGruposProdutos(TdmGruposProdutos *dm);
