#pragma once
// Tax situations (CST) an item can take, and the rule that ties them to the
// item's rate, base-reduction and presumed-credit lists: a situation without
// ICMS leaves each list with its fixed row only.
#include "VEKdmTabelaReferencia.h"

class TdmSituacaoTributaria : public TdmTabelaReferencia {
public:
    explicit TdmSituacaoTributaria(TdmPrincipal *dm = nullptr);

    // SITUACAO (CST " - " DESCRICAO), SQ_SITUACAO_TRIBUTARIA, CST, DESCRICAO,
    // DT_INICIO, DT_FIM of every CST but 10, 30, 60 and 70, ordered by CST.
    // Moving to another row runs cdsSituacao_TributariaAfterScroll.
    vek::dataset::ConjuntoDados &cdsSituacao_Tributaria;

    // CST 30, 40, 41, 50, 51, 60: the rate, reduction and credit lists hold
    // only their fixed rows (52, 53, 54) while those are in force; any other
    // CST (also none): every row in force. A failure is logged, not raised;
    // the lists already reread keep their new rows, and one whose reread
    // failed is left closed.
    void cdsSituacao_TributariaAfterScroll(vek::dataset::ConjuntoDados &cds);

    static bool CSTSemIcms(int cst);
};

// The process-wide instance (set by the start-up, nullptr before).
TdmSituacaoTributaria *dmSituacaoTributaria();
void defineDmSituacaoTributaria(TdmSituacaoTributaria *dm);
