/*
 * Names the one dataset that the base class builds from the module's definition, and holds a
 * process-wide pointer without owning it.
 */
#include "VEKdmTipoCirculacao.h"

namespace {
TdmTipoCirculacao *g_dmTipoCirculacao = nullptr;
}

TdmTipoCirculacao::TdmTipoCirculacao(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmTipoCirculacao"), dm),
      cdsTipo_Circulacao(conjunto(QStringLiteral("cdsTipo_Circulacao")))
{
}

TdmTipoCirculacao *dmTipoCirculacao() { return g_dmTipoCirculacao; }
void defineDmTipoCirculacao(TdmTipoCirculacao *dm) { g_dmTipoCirculacao = dm; }
