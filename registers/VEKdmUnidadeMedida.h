#pragma once
// Units of measure for an invoice item.
// A read-only list; its SQL and fields are in VEKdmTabelaReferencia.cpp.
#include "VEKdmTabelaReferencia.h"

class TdmUnidadeMedida : public TdmTabelaReferencia {
public:
    explicit TdmUnidadeMedida(TdmPrincipal *dm = nullptr);

    // Key SIGLA_UND_MEDIDA, shown LOOKUP (sigla "  -  " description)
    vek::dataset::ConjuntoDados &cdsUnidade_Medida;
};

// The process-wide instance (set by the start-up, nullptr before).
TdmUnidadeMedida *dmUnidadeMedida();
void defineDmUnidadeMedida(TdmUnidadeMedida *dm);
