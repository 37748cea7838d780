#pragma once
// Municipalities for an address; the lookup follows the chosen state
// (TdmUF) and holds only municipalities in use.
// A read-only list; its SQL and fields are in VEKdmTabelaReferencia.cpp.
#include "VEKdmTabelaReferencia.h"

class TdmCidade : public TdmTabelaReferencia {
public:
    explicit TdmCidade(TdmPrincipal *dm = nullptr);

    // Every municipality by name
    vek::dataset::ConjuntoDados &cdsCidades;
    // Municipalities in use by name
    vek::dataset::ConjuntoDados &cdsLkpCidades;
};

// The process-wide instance (set by the start-up, nullptr before).
TdmCidade *dmCidade();
void defineDmCidade(TdmCidade *dm);
