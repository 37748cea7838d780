#pragma once
// Tax-base reductions (ALIQUOTA_BC rows of kind "B"): the item's reduction
// list, which the tax situation narrows to the fixed row 53.
#include "VEKListaAliquotaBC.h"
#include "VEKdmTabelaReferencia.h"

class TdmBaseCalcRedProd : public TdmTabelaReferencia {
public:
    explicit TdmBaseCalcRedProd(TdmPrincipal *dm = nullptr);

    // Item reduction list (key SQ_ALIQUOTA_BC, shown VLR_ALIQUOTA).
    vek::dataset::ConjuntoDados &cdsBase_Calc_Red_Prod;

    static constexpr int SQ_BASE_REDUZIDA_FIXA = 53;

    void AbreBasesReduzidasVigentes();   // reductions in force; list open
    void ReabreBasesReduzidasVigentes(); // reductions in force, list open
    void AbreBaseReduzidaFixa();         // row 53 only, while in force; list open

private:
    TListaAliquotaBC m_lista;
};

// The process-wide instance (set by the start-up, nullptr before).
TdmBaseCalcRedProd *dmBaseCalcRedProd();
void defineDmBaseCalcRedProd(TdmBaseCalcRedProd *dm);
