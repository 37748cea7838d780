#pragma once
// The page layouts of the invoice and of the DAE slip on A4. They draw what
// the report module worked out: one map of named values per page (the
// CAMPO_nn parameters and the invoice's own fields under their names) and,
// for the invoice, the item lines already formatted.
#include "platform/report/Relatorio.h"

#include <QList>
#include <QMap>
#include <QString>

namespace vek::impressao {

struct LinhaItem {
    QString numero, itens, cst, und, quantidade, valorUnitario, valorTotal, icms;
};

class RelatorioNotaFiscal : public vek::report::Relatorio {
public:
    RelatorioNotaFiscal(const QList<QMap<QString, QString>> &paginas, const QList<LinhaItem> &itens);
    QString titulo() const override { return QStringLiteral("Visualização"); }
    int paginas() const override { return int(m_paginas.size()); }
    void desenhaPagina(vek::report::Pagina &pagina, int indice) override;

private:
    QList<QMap<QString, QString>> m_paginas;
    QList<LinhaItem> m_itens;
};

class RelatorioDAE : public vek::report::Relatorio {
public:
    explicit RelatorioDAE(const QMap<QString, QString> &parametros);
    QString titulo() const override { return QStringLiteral("DAE"); }
    int paginas() const override { return 1; }
    void desenhaPagina(vek::report::Pagina &pagina, int indice) override;

private:
    QMap<QString, QString> m_p;
};

// The state and department lines of the headings.
inline const QString kNomeEstado = QStringLiteral("GOVERNO DO ESTADO DE VELMORA");
inline const QString kNomeSecretaria = QStringLiteral("SECRETARIA DE ESTADO DE FAZENDA");

} // namespace vek::impressao
