#pragma once
// A data source: what bound controls and windows point at, so that the
// dataset behind them can be chosen (or changed) after they are built. It
// passes on the dataset's state and data notices.
#include "ConjuntoDados.h"
#include <QObject>
#include <QPointer>

namespace vek::dataset {

class FonteDados : public QObject {
    Q_OBJECT
public:
    explicit FonteDados(QObject *parent = nullptr, ConjuntoDados *conjunto = nullptr);

    ConjuntoDados *conjunto() const { return m_conjunto; }
    void defineConjunto(ConjuntoDados *conjunto);

signals:
    void conjuntoTrocado();
    void estadoMudou();
    void dadosMudaram(const vek::dataset::Campo *campo);

private:
    QPointer<ConjuntoDados> m_conjunto;
    QList<QMetaObject::Connection> m_ligacoes;
};

} // namespace vek::dataset
