#pragma once
// One kind of ALIQUOTA_BC row ("A" ICMS rate, "B" base reduction, "C"
// presumed credit) as an item's lookup list: either every row of the kind in
// force, or only the kind's fixed row (52, 53, 54) that the tax situations
// without ICMS force, and that one only while it is in force.
#include <QString>

namespace vek::dataset { class ConjuntoDados; }

class TListaAliquotaBC {
public:
    TListaAliquotaBC(vek::dataset::ConjuntoDados &lista, const QString &especie, int sqFixo);

    // Each operation rereads the list and leaves it open. The list has no
    // query apart from the dataset, so opening the rows in force
    // (AbreVigentes, when an invoice is created) and reopening them
    // (ReabreVigentes, when the tax situation changes) come to the same.
    void AbreVigentes();
    void ReabreVigentes();
    // Only the fixed row, and only while it is in force.
    void AbreFixa();

    int sqFixo() const { return m_sqFixo; }

private:
    void defineConsulta(bool soFixa);

    vek::dataset::ConjuntoDados &m_lista;
    QString m_especie;
    int m_sqFixo;
};
