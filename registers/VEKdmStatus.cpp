/*
 * Binds the status module to its definition in the shared reference table; the base class does the
 * rest.
 */
#include "VEKdmStatus.h"

namespace {
TdmStatus *g_dmStatus = nullptr;
}

TdmStatus::TdmStatus(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmStatus"), dm),
      cdsStatus(conjunto(QStringLiteral("cdsStatus")))
{
}

TdmStatus *dmStatus() { return g_dmStatus; }
void defineDmStatus(TdmStatus *dm) { g_dmStatus = dm; }
