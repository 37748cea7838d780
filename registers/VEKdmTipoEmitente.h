#pragma once
// Emitter types for the emitter register.
// A read-only list; its SQL and fields are in VEKdmTabelaReferencia.cpp.
#include "VEKdmTabelaReferencia.h"

class TdmTipoEmitente : public TdmTabelaReferencia {
public:
    explicit TdmTipoEmitente(TdmPrincipal *dm = nullptr);

    // COD_TIPO_SOLICITANTE, DESC_TIPO_SOLICITANTE by name
    vek::dataset::ConjuntoDados &cdsTipoEmitente;
};

// The process-wide instance (set by the start-up, nullptr before).
TdmTipoEmitente *dmTipoEmitente();
void defineDmTipoEmitente(TdmTipoEmitente *dm);
