/*
 * Binds two country lists obtained by name from the base class and holds the process-wide
 * instance.
 */
#include "VEKdmPais.h"

namespace {
TdmPais *g_dmPais = nullptr;
}

TdmPais::TdmPais(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmPais"), dm),
      cdsLkpPais(conjunto(QStringLiteral("cdsLkpPais"))),
      cdsPais(conjunto(QStringLiteral("cdsPais")))
{
}

TdmPais *dmPais() { return g_dmPais; }
void defineDmPais(TdmPais *dm) { g_dmPais = dm; }
