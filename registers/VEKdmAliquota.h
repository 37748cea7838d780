#pragma once
// ICMS rates (ALIQUOTA_BC rows of kind "A"): the item's rate list, which the
// tax situation narrows to the fixed row 52, and the freight's rate list.
#include "VEKListaAliquotaBC.h"
#include "VEKdmTabelaReferencia.h"

class TdmAliquota : public TdmTabelaReferencia {
public:
    explicit TdmAliquota(TdmPrincipal *dm = nullptr);

    // Item rate list (key SQ_ALIQUOTA_BC, shown VLR_ALIQUOTA); the operations
    // below rebuild it.
    vek::dataset::ConjuntoDados &cdsAliquota;
    // Freight rate list: every rate row, never narrowed.
    vek::dataset::ConjuntoDados &cdsAliquotaFrete;

    static constexpr int SQ_ALIQUOTA_FIXA = 52;

    void AbreAliquotasVigentes();   // rates in force; list open
    void ReabreAliquotasVigentes(); // rates in force, list open
    void AbreAliquotaFixa();        // row 52 only, while in force; list open

private:
    TListaAliquotaBC m_lista;
};

// The process-wide instance (set by the start-up, nullptr before).
TdmAliquota *dmAliquota();
void defineDmAliquota(TdmAliquota *dm);
