/*
 * Looks its dataset up by name once, at construction; replacing the process-wide pointer later
 * does not delete the former module.
 */
#include "VEKdmUnidadeMedida.h"

namespace {
TdmUnidadeMedida *g_dmUnidadeMedida = nullptr;
}

TdmUnidadeMedida::TdmUnidadeMedida(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmUnidadeMedida"), dm),
      cdsUnidade_Medida(conjunto(QStringLiteral("cdsUnidade_Medida")))
{
}

TdmUnidadeMedida *dmUnidadeMedida() { return g_dmUnidadeMedida; }
void defineDmUnidadeMedida(TdmUnidadeMedida *dm) { g_dmUnidadeMedida = dm; }
