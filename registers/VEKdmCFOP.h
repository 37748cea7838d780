#pragma once
// Operation codes (CFOP): the invoice's list of the codes in force, narrowed
// by the issue rules to what the chosen requester type, circulation, nature
// of operation and invoice type allow.
#include "VEKdmTabelaReferencia.h"
#include <optional>

// The choices the CFOP list follows. Unset choices leave the list empty.
struct TFiltroCFOP {
    // COD_TIPO_REQUERENTE: 1 natural person, 2 registered company, 3
    // unregistered company, 4 rural producer, 5 micro-entrepreneur. Any other
    // value: no requester chosen.
    int tipoRequerente = 0;
    int tipoCirculacao = 1;               // TP_CIRCULACAO
    std::optional<int> naturezaOperacao;  // SQ_TIPO_NAT_OPERACAO
    std::optional<int> tipoNota;          // TP_NOTA: 1 exit, 2 entry (one digit)
};

class TdmCFOP : public TdmTabelaReferencia {
public:
    explicit TdmCFOP(TdmPrincipal *dm = nullptr);

    // COD_CFOP, NATUREZA_OPERACAO, the five requester flags, TP_NOTA,
    // TP_CIRCULACAO, SQ_TIPO_NAT_OPERACAO, CONDICIONADA_RETORNO, DT_INICIO,
    // DT_FIM and EXIBICAO (code " - " nature). Before any operation: the
    // codes in force ordered by EXIBICAO.
    vek::dataset::ConjuntoDados &cdsCFOP;

    // The codes in force whose requester flag for the chosen requester is 1
    // and whose circulation, nature and invoice type are the chosen ones,
    // ordered by code. The list is reread and left open; it is empty while
    // the requester, the nature or the invoice type is not chosen.
    void FiltraCFOP(const TFiltroCFOP &filtro);
    // Every code in force, ordered by code; the list is reread and left open.
    void AbreCFOPVigentes();

    // The flag column of a requester type; empty for an unknown type.
    static QString ColunaRequerente(int tipoRequerente);
};

// The process-wide instance (set by the start-up, nullptr before).
TdmCFOP *dmCFOP();
void defineDmCFOP(TdmCFOP *dm);
