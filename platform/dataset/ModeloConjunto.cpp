/*
 * Presents a dataset as a flat table and turns its row signals into the begin and end calls Qt
 * models need. The dataset must announce each insertion, removal or reset before it happens and
 * confirm it after, since views rely on the pairs. m_colunas and m_campos are rebuilt together by
 * resolveColunas and share one index, which data and headerData use without further checks between
 * them.
 */
#include "ModeloConjunto.h"
#include <QFont>

namespace vek::dataset {

ModeloConjunto::ModeloConjunto(ConjuntoDados *conjunto, const QList<ColunaGrade> &colunas, QObject *parent)
    : QAbstractTableModel(parent), m_conjunto(conjunto), m_declaradas(colunas)
{
    resolveColunas();
    if (!conjunto)
        return;
    connect(conjunto, &ConjuntoDados::seraReiniciado, this, [this] { beginResetModel(); });
    // Columns are resolved again inside the reset, the point where their number may change without
    // misleading a view.
    connect(conjunto, &ConjuntoDados::reiniciado, this, [this] {
        resolveColunas();
        endResetModel();
    });
    connect(conjunto, &ConjuntoDados::linhaSeraInserida, this, [this](int p) { beginInsertRows({}, p, p); });
    connect(conjunto, &ConjuntoDados::linhaInserida, this, [this](int) { endInsertRows(); });
    connect(conjunto, &ConjuntoDados::linhaSeraRemovida, this, [this](int p) { beginRemoveRows({}, p, p); });
    connect(conjunto, &ConjuntoDados::linhaRemovida, this, [this](int) { endRemoveRows(); });
    // A row outside the range, or a table with no columns, has no valid index to report.
    connect(conjunto, &ConjuntoDados::linhaAlterada, this, [this](int p) {
        if (p >= 0 && p < rowCount() && columnCount() > 0)
            emit dataChanged(index(p, 0), index(p, columnCount() - 1));
    });
    connect(conjunto, &ConjuntoDados::linhasAlteradas, this, [this] {
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
    // m_conjunto is already null here, so rowCount gives 0. The field pointers are dropped because
    // they came from the dataset that is going away.
    connect(conjunto, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_colunas.clear();
        m_campos.clear();
        endResetModel();
    });
}

void ModeloConjunto::resolveColunas()
{
    m_colunas.clear();
    m_campos.clear();
    if (!m_conjunto)
        return;
    if (m_declaradas.isEmpty()) {
        for (const Campo *c : m_conjunto->campos()) {
            if (c->visivel) {
                m_colunas << ColunaGrade{c->nome(), {}, {}, false};
                m_campos << c;
            }
        }
        return;
    }
    // A declared column whose field is not found stays, with a null entry in m_campos: its cells
    // are empty and its header falls back to the declared field name.
    m_colunas = m_declaradas;
    for (const ColunaGrade &c : m_colunas)
        m_campos << m_conjunto->procuraCampo(c.campo);
}

const Campo *ModeloConjunto::campoDaColuna(int coluna) const
{
    return coluna >= 0 && coluna < m_campos.size() ? m_campos[coluna] : nullptr;
}

int ModeloConjunto::colunaDoCampo(const QString &campo) const
{
    for (int i = 0; i < m_colunas.size(); ++i) {
        if (m_colunas[i].campo.compare(campo, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int ModeloConjunto::rowCount(const QModelIndex &pai) const
{
    // A valid parent is a cell, and cells in a flat table have no children.
    return pai.isValid() || !m_conjunto ? 0 : m_conjunto->quantidade();
}

int ModeloConjunto::columnCount(const QModelIndex &pai) const
{
    return pai.isValid() ? 0 : int(m_colunas.size());
}

QVariant ModeloConjunto::data(const QModelIndex &indice, int papel) const
{
    // checkIndex guards the list accesses below against an index that is stale or from another
    // model.
    if (!checkIndex(indice, CheckIndexOption::IndexIsValid) || !m_conjunto)
        return {};
    const Campo *c = m_campos[indice.column()];
    const ColunaGrade &col = m_colunas[indice.column()];
    switch (papel) {
    case Qt::DisplayRole: return c ? m_conjunto->exibicaoEm(indice.row(), *c) : QString();
    case Qt::EditRole: return c ? m_conjunto->textoEm(indice.row(), *c) : QString();
    case PapelValor: return c ? m_conjunto->valorEm(indice.row(), *c).paraVariant() : QVariant();
    // An empty QVariant leaves the view to use its own colour; the same goes for font and
    // alignment.
    case Qt::ForegroundRole: return col.cor.isValid() ? QVariant(col.cor) : QVariant();
    case Qt::FontRole:
        if (col.negrito) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (c && c->ehNumero())
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QVariant ModeloConjunto::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (papel != Qt::DisplayRole)
        return {};
    // Row headers count from 1, while rows count from 0.
    if (orientacao == Qt::Vertical)
        return secao + 1;
    if (secao < 0 || secao >= m_colunas.size())
        return {};
    if (!m_colunas[secao].titulo.isEmpty())
        return m_colunas[secao].titulo;
    const Campo *c = m_campos[secao];
    return c ? c->rotulo : m_colunas[secao].campo;
}

Qt::ItemFlags ModeloConjunto::flags(const QModelIndex &indice) const
{
    if (!indice.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace vek::dataset
