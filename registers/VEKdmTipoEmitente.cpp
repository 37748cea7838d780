/*
 * Gives the base class's dataset a typed name; the process-wide pointer is only stored here, so
 * its setter keeps ownership.
 */
#include "VEKdmTipoEmitente.h"

namespace {
TdmTipoEmitente *g_dmTipoEmitente = nullptr;
}

TdmTipoEmitente::TdmTipoEmitente(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmTipoEmitente"), dm),
      cdsTipoEmitente(conjunto(QStringLiteral("cdsTipoEmitente")))
{
}

TdmTipoEmitente *dmTipoEmitente() { return g_dmTipoEmitente; }
void defineDmTipoEmitente(TdmTipoEmitente *dm) { g_dmTipoEmitente = dm; }
