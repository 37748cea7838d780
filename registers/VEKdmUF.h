#pragma once
// States: the address state list; the municipality list follows the chosen
// state.
#include "VEKdmTabelaReferencia.h"

class TdmUF : public TdmTabelaReferencia {
public:
    explicit TdmUF(TdmPrincipal *dm = nullptr);

    // COD_UF, DESC_UF, COD_PAIS, SIGLA_UF by name. Moving to another state
    // runs cdsLkpUFAfterScroll.
    vek::dataset::ConjuntoDados &cdsLkpUF;

    // The municipality lookup (dmCidade()->cdsLkpCidades) shows only the
    // current state's municipalities (none when there is no current state)
    // and is opened when closed.
    void cdsLkpUFAfterScroll(vek::dataset::ConjuntoDados &cds);
};

// The process-wide instance (set by the start-up, nullptr before).
TdmUF *dmUF();
void defineDmUF(TdmUF *dm);
