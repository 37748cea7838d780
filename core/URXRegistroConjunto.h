#pragma once
// A dataset's current record as the row checksum reads it: each field's
// database kind (CHAR and NUMERIC apart, as the checksum needs) and value, in
// the dataset's field order; calculated and lookup fields marked as such.
#include "URXFWUtils.h"
#include "platform/dataset/ConjuntoDados.h"

TURXLinha linhaURXCRC(const vek::dataset::ConjuntoDados &cds);

class TURXRegistroConjunto : public TURXRegistro {
public:
    explicit TURXRegistroConjunto(const vek::dataset::ConjuntoDados &cds) : m_cds(cds) {}
    QString NomeComponente() const override { return m_cds.nome(); }
    bool Aberto() const override { return m_cds.ativo(); }
    TURXLinha LinhaAtual() const override { return linhaURXCRC(m_cds); }

private:
    const vek::dataset::ConjuntoDados &m_cds;
};
