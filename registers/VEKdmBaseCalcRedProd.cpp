/*
 * Ties the item's tax-base reduction list to kind "B" and fixed row 53, then forwards its three
 * open calls to m_lista. The dataset reference is declared before m_lista in the class, so it is
 * bound before m_lista receives it.
 */
#include "VEKdmBaseCalcRedProd.h"

namespace {
TdmBaseCalcRedProd *g_dmBaseCalcRedProd = nullptr;
}

TdmBaseCalcRedProd::TdmBaseCalcRedProd(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmBaseCalcRedProd"), dm),
      cdsBase_Calc_Red_Prod(conjunto(QStringLiteral("cdsBase_Calc_Red_Prod"))),
      m_lista(cdsBase_Calc_Red_Prod, QStringLiteral("B"), SQ_BASE_REDUZIDA_FIXA)
{
}

void TdmBaseCalcRedProd::AbreBasesReduzidasVigentes() { m_lista.AbreVigentes(); }
void TdmBaseCalcRedProd::ReabreBasesReduzidasVigentes() { m_lista.ReabreVigentes(); }
void TdmBaseCalcRedProd::AbreBaseReduzidaFixa() { m_lista.AbreFixa(); }

TdmBaseCalcRedProd *dmBaseCalcRedProd() { return g_dmBaseCalcRedProd; }
void defineDmBaseCalcRedProd(TdmBaseCalcRedProd *dm) { g_dmBaseCalcRedProd = dm; }
