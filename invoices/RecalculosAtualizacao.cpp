/*
 * Gives the schema upgrade callbacks that refresh the stores' data. They hold the stores by
 * reference, so running one after its store is destroyed is undefined behaviour.
 */
#include "RecalculosAtualizacao.h"

#include "VEKdmItensNota.h"
#include "VEKdmNotaFiscal.h"
#include "VEKdmSequenciaNumerica.h"
#include "core/AtualizacaoBase.h"

void ligaRecalculosAtualizacao(TdmSequenciaNumerica &sequencia, TdmNotaFiscal &notas, TdmItensNota &itens)
{
    vek::atualizacao::Recalculos r;
    r.sequencia = [&sequencia](const QString &numero, const QString &serie) {
        sequencia.GravaURXCRCSequencia(numero, serie);
    };
    r.nota = [&notas, &itens](const QString &numero, const QString &serie) {
        notas.GravaURXCRCNota(numero, serie);
        itens.GravaURXCRCItens(numero, serie);
    };
    r.partesNotas = [&notas] { notas.AtualizaPartesNotas(); };
    vek::atualizacao::defineRecalculos(std::move(r));
}

// The empty Recalculos replaces all three callbacks at once, so no reference to a store stays
// behind.
void desligaRecalculosAtualizacao() { vek::atualizacao::defineRecalculos({}); }
