#pragma once
// Presumed credits (ALIQUOTA_BC rows of kind "C"): the item's credit list,
// which the tax situation narrows to the fixed row 54, and the freight's
// credit list.
#include "VEKListaAliquotaBC.h"
#include "VEKdmTabelaReferencia.h"

class TdmCredPresProd : public TdmTabelaReferencia {
public:
    explicit TdmCredPresProd(TdmPrincipal *dm = nullptr);

    // Item credit list (key SQ_ALIQUOTA_BC, shown VLR_ALIQUOTA).
    vek::dataset::ConjuntoDados &cdsCredito_Presumido_Prod;
    // Freight credit list: every credit row, never narrowed.
    vek::dataset::ConjuntoDados &cdsCredito_Presumido_Frete;

    static constexpr int SQ_CREDITO_PRESUMIDO_FIXO = 54;

    void AbreCreditosPresumidosVigentes();   // credits in force; list open
    void ReabreCreditosPresumidosVigentes(); // credits in force, list open
    void AbreCreditoPresumidoFixo();         // row 54 only, while in force; list open

private:
    TListaAliquotaBC m_lista;
};

// The process-wide instance (set by the start-up, nullptr before).
TdmCredPresProd *dmCredPresProd();
void defineDmCredPresProd(TdmCredPresProd *dm);
