/*
 * Carries a product's code and description together with those of its group, as plain values with
 * no checks.
 */
#pragma once
// TProduto: one product of a product group.
#include <QString>

class TProduto {
public:
    // Setting the group code leaves DescGrupo as it was, so set both; 0 is the starting value.
    int CodGrupo() const { return m_CodGrupo; }
    void setCodGrupo(int valor) { m_CodGrupo = valor; }
    QString DescGrupo() const { return m_DescGrupo; }
    void setDescGrupo(const QString &valor) { m_DescGrupo = valor; }
    int CodProduto() const { return m_CodProduto; }
    void setCodProduto(int valor) { m_CodProduto = valor; }
    QString DescProduto() const { return m_DescProduto; }
    void setDescProduto(const QString &valor) { m_DescProduto = valor; }

private:
    int m_CodGrupo = 0;
    QString m_DescGrupo;
    int m_CodProduto = 0;
    QString m_DescProduto;
};
