#pragma once
// Countries offered for an address: only 276.
// A read-only list; its SQL and fields are in VEKdmTabelaReferencia.cpp.
#include "VEKdmTabelaReferencia.h"

class TdmPais : public TdmTabelaReferencia {
public:
    explicit TdmPais(TdmPrincipal *dm = nullptr);

    // The address country lookup
    vek::dataset::ConjuntoDados &cdsLkpPais;
    // The same row for other windows
    vek::dataset::ConjuntoDados &cdsPais;
};

// The process-wide instance (set by the start-up, nullptr before).
TdmPais *dmPais();
void defineDmPais(TdmPais *dm);
