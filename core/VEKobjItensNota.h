/*
 * Carries the values of an invoice item between callers as independent properties. Nothing is
 * validated, rounded or calculated here: a getter returns what its setter last stored, apart from
 * the description, which is upper-cased on the way in. Since no property depends on another, the
 * setters can run in any order, and keeping the amounts consistent with each other is up to the
 * code that fills the object.
 */
#pragma once
// TItensNota: one invoice item (a row of NF_ITENS_NOTA; each property is the
// column of the same words in upper case with underscores). Quantities and
// amounts are Money.
#include "core/Money.h"

#include <QString>

class TItensNota {
public:
    int ItemNota() const { return m_ItemNota; }
    void setItemNota(int valor) { m_ItemNota = valor; }
    QString SiglaUnd() const { return m_SiglaUnd; }
    void setSiglaUnd(const QString &valor) { m_SiglaUnd = valor; }
    Money QuantidadeItem() const { return m_QuantidadeItem; }
    void setQuantidadeItem(Money valor) { m_QuantidadeItem = valor; }
    // This code and VlrBsCalcReduzItem are stored separately; setting one does not look up or
    // adjust the other.
    int CodBsCalcReduzItem() const { return m_CodBsCalcReduzItem; }
    void setCodBsCalcReduzItem(int valor) { m_CodBsCalcReduzItem = valor; }
    Money VlrUnitItem() const { return m_VlrUnitItem; }
    void setVlrUnitItem(Money valor) { m_VlrUnitItem = valor; }
    QString DescItem() const { return m_DescItem; }
    void setDescItem(const QString &valor);
    int CodCredPresumidoItem() const { return m_CodCredPresumidoItem; }
    void setCodCredPresumidoItem(int valor) { m_CodCredPresumidoItem = valor; }
    int CodOrigem() const { return m_CodOrigem; }
    void setCodOrigem(int valor) { m_CodOrigem = valor; }
    int CodCst() const { return m_CodCst; }
    void setCodCst(int valor) { m_CodCst = valor; }
    QString SqNotaFiscal() const { return m_SqNotaFiscal; }
    void setSqNotaFiscal(const QString &valor) { m_SqNotaFiscal = valor; }
    // Not derived from quantity and unit price: after setting a quantity of 2 and a unit price of
    // 10, the total still holds its earlier value until it is set itself.
    Money VlrTotalItem() const { return m_VlrTotalItem; }
    void setVlrTotalItem(Money valor) { m_VlrTotalItem = valor; }
    int CodGrupo() const { return m_CodGrupo; }
    void setCodGrupo(int valor) { m_CodGrupo = valor; }
    QString SerieNota() const { return m_SerieNota; }
    void setSerieNota(const QString &valor) { m_SerieNota = valor; }
    // Kept as text, so leading zeros survive: "000123" reads back as "000123".
    QString NumeroNota() const { return m_NumeroNota; }
    void setNumeroNota(const QString &valor) { m_NumeroNota = valor; }
    int CodAliqIcmsItem() const { return m_CodAliqIcmsItem; }
    void setCodAliqIcmsItem(int valor) { m_CodAliqIcmsItem = valor; }
    Money VlrCredPresumidoItem() const { return m_VlrCredPresumidoItem; }
    void setVlrCredPresumidoItem(Money valor) { m_VlrCredPresumidoItem = valor; }
    Money VlrBsCalcReduzItem() const { return m_VlrBsCalcReduzItem; }
    void setVlrBsCalcReduzItem(Money valor) { m_VlrBsCalcReduzItem = valor; }
    Money VlrAliqIcmsItem() const { return m_VlrAliqIcmsItem; }
    void setVlrAliqIcmsItem(Money valor) { m_VlrAliqIcmsItem = valor; }
    Money VlrFreteItem() const { return m_VlrFreteItem; }
    void setVlrFreteItem(Money valor) { m_VlrFreteItem = valor; }
    QString URXCRC() const { return m_URXCRC; }
    // The checksum is only carried; the other setters do not refresh it, so it must be set again
    // after the row's values change.
    void setURXCRC(const QString &valor) { m_URXCRC = valor; }

private:
    // The integer members need these explicit zeros, because a plain int member would otherwise
    // start with an indeterminate value.
    int m_ItemNota = 0;
    QString m_SiglaUnd;
    Money m_QuantidadeItem;
    int m_CodBsCalcReduzItem = 0;
    Money m_VlrUnitItem;
    QString m_DescItem;
    int m_CodCredPresumidoItem = 0;
    int m_CodOrigem = 0;
    int m_CodCst = 0;
    QString m_SqNotaFiscal;
    Money m_VlrTotalItem;
    int m_CodGrupo = 0;
    QString m_SerieNota;
    QString m_NumeroNota;
    int m_CodAliqIcmsItem = 0;
    Money m_VlrCredPresumidoItem;
    Money m_VlrBsCalcReduzItem;
    Money m_VlrAliqIcmsItem;
    Money m_VlrFreteItem;
    QString m_URXCRC;
};
