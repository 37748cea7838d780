/*
 * Ties the item's presumed credit list to kind "C" and fixed row 54, and forwards its three open
 * calls to m_lista. The freight list is only bound in the constructor, so these calls neither
 * narrow nor reopen it.
 */
#include "VEKdmCredPresProd.h"

namespace {
TdmCredPresProd *g_dmCredPresProd = nullptr;
}

TdmCredPresProd::TdmCredPresProd(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmCredPresProd"), dm),
      cdsCredito_Presumido_Prod(conjunto(QStringLiteral("cdsCredito_Presumido_Prod"))),
      cdsCredito_Presumido_Frete(conjunto(QStringLiteral("cdsCredito_Presumido_Frete"))),
      m_lista(cdsCredito_Presumido_Prod, QStringLiteral("C"), SQ_CREDITO_PRESUMIDO_FIXO)
{
}

void TdmCredPresProd::AbreCreditosPresumidosVigentes() { m_lista.AbreVigentes(); }
void TdmCredPresProd::ReabreCreditosPresumidosVigentes() { m_lista.ReabreVigentes(); }
void TdmCredPresProd::AbreCreditoPresumidoFixo() { m_lista.AbreFixa(); }

TdmCredPresProd *dmCredPresProd() { return g_dmCredPresProd; }
void defineDmCredPresProd(TdmCredPresProd *dm) { g_dmCredPresProd = dm; }
