#pragma once
// Natures of operation an invoice can be issued for (those in force, but
// 9, which only the tax office uses).
// A read-only list; its SQL and fields are in VEKdmTabelaReferencia.cpp.
#include "VEKdmTabelaReferencia.h"

class TdmTipoNaturezaOperacao : public TdmTabelaReferencia {
public:
    explicit TdmTipoNaturezaOperacao(TdmPrincipal *dm = nullptr);

    // SQ_TIPO_NAT_OPERACAO, DESCRICAO, DT_INICIO, DT_FIM by code
    vek::dataset::ConjuntoDados &cdsTipo_Natureza_Operacao;
};

// The process-wide instance (set by the start-up, nullptr before).
TdmTipoNaturezaOperacao *dmTipoNaturezaOperacao();
void defineDmTipoNaturezaOperacao(TdmTipoNaturezaOperacao *dm);
