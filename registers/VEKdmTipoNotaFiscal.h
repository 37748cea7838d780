#pragma once
// Invoice types (1 entry, 2 exit).
// A read-only list; its SQL and fields are in VEKdmTabelaReferencia.cpp.
#include "VEKdmTabelaReferencia.h"

class TdmTipoNotaFiscal : public TdmTabelaReferencia {
public:
    explicit TdmTipoNotaFiscal(TdmPrincipal *dm = nullptr);

    // COD_TIPO_NOTA_FISCAL, DESC_TIPO_NOTA_FISCAL
    vek::dataset::ConjuntoDados &cdsTipo_Nota_Fiscal;
};

// The process-wide instance (set by the start-up, nullptr before).
TdmTipoNotaFiscal *dmTipoNotaFiscal();
void defineDmTipoNotaFiscal(TdmTipoNotaFiscal *dm);
