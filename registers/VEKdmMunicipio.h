#pragma once
// Municipalities where a transport can start (active ones of the home state),
// and the "MUNICIPALITY - UF" text the tax-collection form prints.
#include "VEKdmTabelaReferencia.h"

class TdmMunicipio : public TdmTabelaReferencia {
public:
    explicit TdmMunicipio(TdmPrincipal *dm = nullptr);

    // Active municipalities of state 14 by name (key COD_MUNICIPIO, shown
    // DESC_MUNICIPIO).
    vek::dataset::ConjuntoDados &cdsMunIni;

    // Upper-cased name + " - " + upper-cased state abbreviation of a
    // municipality; a part that is not found stays empty (an unknown code
    // gives " - "). Database errors reach the caller.
    QString ObtemMunicipioUF(int codMunicipio);
};

// The process-wide instance (set by the start-up, nullptr before).
TdmMunicipio *dmMunicipio();
void defineDmMunicipio(TdmMunicipio *dm);
