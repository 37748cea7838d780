#pragma once
// A Qt item model over a dataset's visible rows, for grids: one column per
// chosen field (or per visible field), display text as the dataset formats
// it, per-column title, colour and bold. Read-only: grids never edit.
#include "ConjuntoDados.h"
#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>

namespace vek::dataset {

struct ColunaGrade {
    QString campo;
    QString titulo; // empty: the field's display label
    QColor cor;     // invalid: the grid's own
    bool negrito = false;
};

class ModeloConjunto : public QAbstractTableModel {
    Q_OBJECT
public:
    // With no columns given, every visible field in catalogue order.
    explicit ModeloConjunto(ConjuntoDados *conjunto, const QList<ColunaGrade> &colunas = {},
                            QObject *parent = nullptr);

    enum Papel { PapelValor = Qt::UserRole + 1 }; // the field's value as a QVariant

    ConjuntoDados *conjunto() const { return m_conjunto; }
    const Campo *campoDaColuna(int coluna) const;
    int colunaDoCampo(const QString &campo) const; // -1 when not shown

    int rowCount(const QModelIndex &pai = QModelIndex()) const override;
    int columnCount(const QModelIndex &pai = QModelIndex()) const override;
    QVariant data(const QModelIndex &indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &indice) const override;

private:
    void resolveColunas();

    QPointer<ConjuntoDados> m_conjunto;
    QList<ColunaGrade> m_declaradas;
    QList<ColunaGrade> m_colunas;
    QList<const Campo *> m_campos; // one per column, nullptr when the field is missing
};

} // namespace vek::dataset
