#pragma once
// What the party search lists for each kind of search: which register
// dataset, which rows (a predicate on the row, so no typed value ever
// becomes part of a query text), in which order, and the name column.
//
//   kind 1 sender       parties of kind 1; on an exit invoice ("SAÍDA") only
//                       those whose identification type is the requester's
//   kind 2 recipient    the same, filtered on an entry invoice ("ENTRADA")
//   kind 3 carrier      one of the invoice's two parties (own transport)
//   kind 4 carrier      registered carriers (kind 2)
#include "platform/dataset/ConjuntoDados.h"
#include <QString>
#include <QStringList>

namespace vek::busca {

enum TipoBusca { Remetente = 1, Destinatario = 2, PartesNota = 3, Transportadores = 4 };

struct ParametrosBusca {
    int tipoBusca = Remetente;
    QString tipoNota;          // TIPO_NOTA of the invoice
    QString tipoIdentificacao; // DESC_TIPO_REQUERENTE of the invoice
    QString codigoParte1, codigoParte2;
};

// The register dataset a search lists.
enum class ConjuntoBusca { Remetentes, Destinatarios, Transportadores };

struct RegraBusca {
    ConjuntoBusca conjunto = ConjuntoBusca::Remetentes;
    vek::dataset::ConjuntoDados::Filtro filtro;
    QStringList ordem;             // empty: the dataset keeps its order
    QString campoNome;             // DESC_REMETENTE, DESC_DESTINATARIO, DESC_TRANSPORTADOR
    QString tituloNome;            // "REMETENTE", "DESTINATÁRIO", "TRANSPORTADOR"
    int contextoAjuda = 10;
};

RegraBusca RegraDaBusca(const ParametrosBusca &p);

} // namespace vek::busca
