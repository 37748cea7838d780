/*
 * The dataset reference is bound during construction, so a definition without
 * cdsTipoCreditoPresumido makes creation fail with dataset::Erro instead of failing at first use.
 */
#include "VEKdmTipoCreditoPresumido.h"

namespace {
TdmTipoCreditoPresumido *g_dmTipoCreditoPresumido = nullptr;
}

TdmTipoCreditoPresumido::TdmTipoCreditoPresumido(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmTipoCreditoPresumido"), dm),
      cdsTipoCreditoPresumido(conjunto(QStringLiteral("cdsTipoCreditoPresumido")))
{
}

TdmTipoCreditoPresumido *dmTipoCreditoPresumido() { return g_dmTipoCreditoPresumido; }
void defineDmTipoCreditoPresumido(TdmTipoCreditoPresumido *dm) { g_dmTipoCreditoPresumido = dm; }
