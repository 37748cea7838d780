#pragma once
// Party kinds of the party register (1 sender or recipient, 2 carrier). While
// a party is being included or edited, the kind decides which places its
// address may take: a carrier any, other parties only the home country and
// state.
#include "VEKdmTabelaReferencia.h"

class TdmTipoContratado : public TdmTabelaReferencia {
public:
    explicit TdmTipoContratado(TdmPrincipal *dm = nullptr);

    // COD_TIPO_CADASTRADO, DESC_TIPO_CADASTRADO by code. Moving to another
    // kind runs cdsLkpTipoContratadoAfterScroll.
    vek::dataset::ConjuntoDados &cdsLkpTipoContratado;

    static constexpr int TIPO_TRANSPORTADOR = 2;
    static constexpr int COD_PAIS_PADRAO = 276;
    static constexpr int COD_UF_PADRAO = 14;

    // Only while the main connection has its transaction open: a carrier
    // clears the filters of the country, state and municipality lookups; any
    // other kind limits the country lookup to 276 and the state lookup to 14.
    // Failures are logged and ignored.
    void cdsLkpTipoContratadoAfterScroll(vek::dataset::ConjuntoDados &cds);
};

// The process-wide instance (set by the start-up, nullptr before).
TdmTipoContratado *dmTipoContratado();
void defineDmTipoContratado(TdmTipoContratado *dm);
