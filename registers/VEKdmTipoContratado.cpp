/*
 * Narrows or frees the address lookups as the current party kind changes. The handler works on
 * datasets of three other modules, reached through their process-wide pointers, and leaves out a
 * module that has not been set.
 */
#include "VEKdmTipoContratado.h"
#include "VEKdmCidade.h"
#include "VEKdmPais.h"
#include "VEKdmUF.h"
#include "core/VEKDatamodulePrincipal.h"
#include "log/Log.h"

using namespace vek;

namespace {
TdmTipoContratado *g_dmTipoContratado = nullptr;
}

TdmTipoContratado::TdmTipoContratado(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmTipoContratado"), dm),
      cdsLkpTipoContratado(conjunto(QStringLiteral("cdsLkpTipoContratado")))
{
    // The handler captures this, which stays valid because the base class forbids copying.
    cdsLkpTipoContratado.aposRolar = [this](dataset::ConjuntoDados &c) { cdsLkpTipoContratadoAfterScroll(c); };
}

void TdmTipoContratado::cdsLkpTipoContratadoAfterScroll(dataset::ConjuntoDados &cds)
{
    try {
        // Without an open transaction or a current row the filters stay as the last run left them.
        if (!dm().TransacaoAtiva() || cds.vazio())
            return;
        TdmPais *pais = dmPais();
        TdmUF *uf = dmUF();
        TdmCidade *cidade = dmCidade();
        if (cds.valor(QStringLiteral("COD_TIPO_CADASTRADO")).inteiro() == TIPO_TRANSPORTADOR) {
            if (pais)
                pais->cdsLkpPais.defineFiltrado(false);
            if (uf)
                uf->cdsLkpUF.defineFiltrado(false);
            // Municipalities come last: a scroll of the state list switches their filter on again
            // (TdmUF::cdsLkpUFAfterScroll).
            if (cidade)
                cidade->cdsLkpCidades.defineFiltrado(false);
        } else {
            if (pais) {
                // The condition is replaced before the filter is switched on, so an older
                // condition is not applied first.
                pais->cdsLkpPais.defineFiltro(
                    dataset::ConjuntoDados::filtroIgual(QStringLiteral("COD_PAIS"), COD_PAIS_PADRAO));
                pais->cdsLkpPais.defineFiltrado(true);
            }
            if (uf) {
                uf->cdsLkpUF.defineFiltro(dataset::ConjuntoDados::filtroIgual(QStringLiteral("COD_UF"), COD_UF_PADRAO));
                uf->cdsLkpUF.defineFiltrado(true);
            }
        }
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{C3A58F02-7E41-4B9D-9D26-85E0B14F6A7C}", e);
    }
}

TdmTipoContratado *dmTipoContratado() { return g_dmTipoContratado; }
void defineDmTipoContratado(TdmTipoContratado *dm) { g_dmTipoContratado = dm; }
