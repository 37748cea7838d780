#pragma once
// Circulation types of an invoice.
// A read-only list; its SQL and fields are in VEKdmTabelaReferencia.cpp.
#include "VEKdmTabelaReferencia.h"

class TdmTipoCirculacao : public TdmTabelaReferencia {
public:
    explicit TdmTipoCirculacao(TdmPrincipal *dm = nullptr);

    // COD_TIPO_CIRCULACAO, DESC_TIPO_CIRCULACAO
    vek::dataset::ConjuntoDados &cdsTipo_Circulacao;
};

// The process-wide instance (set by the start-up, nullptr before).
TdmTipoCirculacao *dmTipoCirculacao();
void defineDmTipoCirculacao(TdmTipoCirculacao *dm);
