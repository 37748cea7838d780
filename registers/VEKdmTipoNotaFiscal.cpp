/*
 * Binds a typed reference to a dataset the base class owns, so the reference is good only while
 * the module lives.
 */
#include "VEKdmTipoNotaFiscal.h"

namespace {
TdmTipoNotaFiscal *g_dmTipoNotaFiscal = nullptr;
}

TdmTipoNotaFiscal::TdmTipoNotaFiscal(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmTipoNotaFiscal"), dm),
      cdsTipo_Nota_Fiscal(conjunto(QStringLiteral("cdsTipo_Nota_Fiscal")))
{
}

TdmTipoNotaFiscal *dmTipoNotaFiscal() { return g_dmTipoNotaFiscal; }
void defineDmTipoNotaFiscal(TdmTipoNotaFiscal *dm) { g_dmTipoNotaFiscal = dm; }
