#pragma once
// Invoice statuses, for the status name shown with each invoice.
// A read-only list; its SQL and fields are in VEKdmTabelaReferencia.cpp.
#include "VEKdmTabelaReferencia.h"

class TdmStatus : public TdmTabelaReferencia {
public:
    explicit TdmStatus(TdmPrincipal *dm = nullptr);

    // COD_STATUS, DESC_STATUS by name
    vek::dataset::ConjuntoDados &cdsStatus;
};

// The process-wide instance (set by the start-up, nullptr before).
TdmStatus *dmStatus();
void defineDmStatus(TdmStatus *dm);
