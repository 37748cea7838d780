#pragma once
// Recipient types of a presumed-credit refund.
// A read-only list; its SQL and fields are in VEKdmTabelaReferencia.cpp.
#include "VEKdmTabelaReferencia.h"

class TdmTipoCreditoPresumido : public TdmTabelaReferencia {
public:
    explicit TdmTipoCreditoPresumido(TdmPrincipal *dm = nullptr);

    // COD_TIPO_CRED_PRESUMIDO, DESC_TIPO_CRED_PRESUMIDO by code
    vek::dataset::ConjuntoDados &cdsTipoCreditoPresumido;
};

// The process-wide instance (set by the start-up, nullptr before).
TdmTipoCreditoPresumido *dmTipoCreditoPresumido();
void defineDmTipoCreditoPresumido(TdmTipoCreditoPresumido *dm);
