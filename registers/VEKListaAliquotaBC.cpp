/*
 * Rebuilds an item's ALIQUOTA_BC lookup by closing the dataset, replacing its query and opening it
 * again, so that it offers only rows of one kind with a null DT_FIM, ordered by VLR_ALIQUOTA.
 */
#include "VEKListaAliquotaBC.h"
#include "platform/dataset/ConjuntoDados.h"

TListaAliquotaBC::TListaAliquotaBC(vek::dataset::ConjuntoDados &lista, const QString &especie, int sqFixo)
    : m_lista(lista), m_especie(especie), m_sqFixo(sqFixo)
{
}

void TListaAliquotaBC::defineConsulta(bool soFixa)
{
    m_lista.limpaParametros();
    m_lista.defineParametro(QStringLiteral("ESPECIE"), m_especie);
    QString sql = QStringLiteral("SELECT * FROM ALIQUOTA_BC A WHERE A.ESPECIE = :ESPECIE AND A.DT_FIM IS NULL ");
    // The fixed row still has to meet both conditions above: for kind "A" and row 52, the list
    // comes back empty once that row has a DT_FIM.
    if (soFixa) {
        sql += QStringLiteral("AND A.SQ_ALIQUOTA_BC = :SQ_ALIQUOTA_BC ");
        m_lista.defineParametro(QStringLiteral("SQ_ALIQUOTA_BC"), m_sqFixo);
    }
    sql += QStringLiteral("ORDER BY A.VLR_ALIQUOTA");
    m_lista.defineSql(sql);
}

void TListaAliquotaBC::AbreVigentes() { ReabreVigentes(); }

void TListaAliquotaBC::ReabreVigentes()
{
    m_lista.fecha();
    defineConsulta(false);
    m_lista.abre();
}

void TListaAliquotaBC::AbreFixa()
{
    m_lista.fecha();
    defineConsulta(true);
    m_lista.abre();
}
