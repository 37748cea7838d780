#pragma once
// Hands the schema upgrades the checksum refreshes of the number, invoice
// and item stores (core does not know these stores).
class TdmSequenciaNumerica;
class TdmNotaFiscal;
class TdmItensNota;

// While the stores live; ligaRecalculosAtualizacao(nullptr...) is not needed:
// call desligaRecalculosAtualizacao() before they go.
void ligaRecalculosAtualizacao(TdmSequenciaNumerica &sequencia, TdmNotaFiscal &notas, TdmItensNota &itens);
void desligaRecalculosAtualizacao();
