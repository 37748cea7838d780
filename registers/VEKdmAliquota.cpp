/*
 * Holds the item's and the freight's rate datasets and passes each reopening of the item's list to
 * a TListaAliquotaBC set up for kind "A" and row 52.
 */
#include "VEKdmAliquota.h"

namespace {
TdmAliquota *g_dmAliquota = nullptr;
}

TdmAliquota::TdmAliquota(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmAliquota"), dm),
      cdsAliquota(conjunto(QStringLiteral("cdsAliquota"))),
      cdsAliquotaFrete(conjunto(QStringLiteral("cdsAliquotaFrete"))),
      m_lista(cdsAliquota, QStringLiteral("A"), SQ_ALIQUOTA_FIXA)
{
}

void TdmAliquota::AbreAliquotasVigentes() { m_lista.AbreVigentes(); }
void TdmAliquota::ReabreAliquotasVigentes() { m_lista.ReabreVigentes(); }
void TdmAliquota::AbreAliquotaFixa() { m_lista.AbreFixa(); }

TdmAliquota *dmAliquota() { return g_dmAliquota; }
// Stores the pointer without owning it; whoever registers a module must pass null before
// destroying it.
void defineDmAliquota(TdmAliquota *dm) { g_dmAliquota = dm; }
