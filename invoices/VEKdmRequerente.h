#pragma once
// TdmRequerente: the requester types (TIPO_REQUERENTE: 1 natural person,
// 2 registered company, 3 unregistered company, 4 rural producer, 5
// micro-entrepreneur). Moving to a type narrows the invoice types that
// requester may choose: a natural person issues only type 2.
#include "platform/dataset/ConjuntoDados.h"

class TdmPrincipal;

class TdmRequerente {
public:
    // `cdsTipo_Nota_Fiscal`: the invoice-type lookup the scroll event
    // filters; may be null (then the scroll filters nothing).
    explicit TdmRequerente(TdmPrincipal *dm = nullptr, vek::dataset::ConjuntoDados *cdsTipo_Nota_Fiscal = nullptr);
    ~TdmRequerente();
    TdmRequerente(const TdmRequerente &) = delete;
    TdmRequerente &operator=(const TdmRequerente &) = delete;

    // COD_TIPO_REQUERENTE ("CÓDIGO TIPO REQUERENTE"), DESC_TIPO_REQUERENTE
    // ("DESCRIÇÃO TIPO REQUERENTE").
    vek::dataset::ConjuntoDados cdsTipo_Requerente;

    void DefineTiposNota(vek::dataset::ConjuntoDados *cdsTipo_Nota_Fiscal) { m_tiposNota = cdsTipo_Nota_Fiscal; }

    // The after-scroll event: reopens the invoice-type lookup, filtered to
    // COD_TIPO_NOTA_FISCAL = 2 for requester type 1, unfiltered otherwise.
    void cdsTipo_RequerenteAfterScroll();

private:
    TdmPrincipal &dm() const;
    TdmPrincipal *m_dm;
    vek::dataset::ConjuntoDados *m_tiposNota;
};

// The process-wide instance (set by the program body and by test fixtures).
TdmRequerente *dmRequerente();
void defineDmRequerente(TdmRequerente *dm);
