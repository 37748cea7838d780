/*
 * Reacts to the chosen tax situation by rereading three lists owned by other modules: rates, base
 * reductions and presumed credits. The constructor hooks the scroll event, whose handler reads the
 * CST of the current row and either opens the fixed rows or reopens every row in force. The three
 * modules must exist by the time a row is reached; a missing one is logged.
 */
#include "VEKdmSituacaoTributaria.h"
#include "VEKdmAliquota.h"
#include "VEKdmBaseCalcRedProd.h"
#include "VEKdmCredPresProd.h"
#include "log/Log.h"

using namespace vek;

namespace {
TdmSituacaoTributaria *g_dmSituacaoTributaria = nullptr;

template <class T>
T &exige(T *modulo, const char *nome)
{
    // Turns a missing module into an exception that names it, which the scroll handler catches and
    // logs.
    if (!modulo)
        throw dataset::Erro(QStringLiteral("O módulo %1 não foi criado.").arg(QLatin1String(nome)));
    return *modulo;
}
}

TdmSituacaoTributaria::TdmSituacaoTributaria(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmSituacaoTributaria"), dm),
      cdsSituacao_Tributaria(conjunto(QStringLiteral("cdsSituacao_Tributaria")))
{
    cdsSituacao_Tributaria.aposRolar = [this](dataset::ConjuntoDados &c) { cdsSituacao_TributariaAfterScroll(c); };
}

bool TdmSituacaoTributaria::CSTSemIcms(int cst)
{
    switch (cst) {
    case 30: case 40: case 41: case 50: case 51: case 60: return true;
    default: return false;
    }
}

void TdmSituacaoTributaria::cdsSituacao_TributariaAfterScroll(dataset::ConjuntoDados &cds)
{
    try {
        TdmAliquota &aliquota = exige(dmAliquota(), "dmAliquota");
        TdmBaseCalcRedProd &base = exige(dmBaseCalcRedProd(), "dmBaseCalcRedProd");
        // All three modules are fetched before any list is touched, so a missing one leaves every
        // list unchanged.
        TdmCredPresProd &credito = exige(dmCredPresProd(), "dmCredPresProd");
        // CST 41 takes the fixed branch; CST 20, a null CST or an empty list takes the other.
        const db::Valor cst = cds.vazio() ? db::Valor() : cds.valor(QStringLiteral("CST"));
        if (!cst.ehNulo() && CSTSemIcms(int(cst.inteiro()))) {
            aliquota.AbreAliquotaFixa();
            base.AbreBaseReduzidaFixa();
            credito.AbreCreditoPresumidoFixo();
        } else {
            aliquota.ReabreAliquotasVigentes();
            base.ReabreBasesReduzidasVigentes();
            credito.ReabreCreditosPresumidosVigentes();
        }
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{6B0D1E37-94C2-4F5B-A8E3-2C71F0D9B5A4}", e);
    }
}

TdmSituacaoTributaria *dmSituacaoTributaria() { return g_dmSituacaoTributaria; }
void defineDmSituacaoTributaria(TdmSituacaoTributaria *dm) { g_dmSituacaoTributaria = dm; }
