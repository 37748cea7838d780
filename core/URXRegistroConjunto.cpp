/*
 * Copies each field of a dataset's current record into the checksum's row form; the three lists
 * grow together, so one index fits them all.
 */
#include "URXRegistroConjunto.h"

TURXLinha linhaURXCRC(const vek::dataset::ConjuntoDados &cds)
{
    TURXLinha l;
    for (const vek::dataset::Campo *c : cds.campos()) {
        vek::db::Coluna col;
        col.nome = c->nome();
        col.campo = c->coluna();
        col.relacao = c->tabela();
        col.tipo = c->tipo();
        col.tamanho = c->tamanho();
        col.escala = c->escala();
        l.colunas.append(col);
        l.valores.append(c->valor());
        l.calculados.append(c->natureza() != vek::dataset::Natureza::Dados);
    }
    return l;
}
