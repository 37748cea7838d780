/*
 * Keeps the municipality lookup in step with the current state, and does nothing until the
 * municipality module has been set.
 */
#include "VEKdmUF.h"
#include "VEKdmCidade.h"

using namespace vek;

namespace {
TdmUF *g_dmUF = nullptr;
}

TdmUF::TdmUF(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmUF"), dm), cdsLkpUF(conjunto(QStringLiteral("cdsLkpUF")))
{
    cdsLkpUF.aposRolar = [this](dataset::ConjuntoDados &c) { cdsLkpUFAfterScroll(c); };
}

void TdmUF::cdsLkpUFAfterScroll(dataset::ConjuntoDados &cds)
{
    TdmCidade *cidade = dmCidade();
    if (!cidade)
        return;
    // An empty state list passes a null code, replacing the previous state's filter.
    const db::Valor uf = cds.vazio() ? db::Valor() : cds.valor(QStringLiteral("COD_UF"));
    dataset::ConjuntoDados &cidades = cidade->cdsLkpCidades;
    cidades.defineFiltro(dataset::ConjuntoDados::filtroIgual(QStringLiteral("COD_UF"), uf));
    cidades.defineFiltrado(true);
    // Opened after filtering, so the first opening is already limited.
    if (!cidades.ativo())
        cidades.abre();
}

TdmUF *dmUF() { return g_dmUF; }
void defineDmUF(TdmUF *dm) { g_dmUF = dm; }
