/*
 * Forwards the signals of a replaceable dataset, with m_ligacoes holding the links to cut at each
 * change.
 */
#include "FonteDados.h"

namespace vek::dataset {

FonteDados::FonteDados(QObject *parent, ConjuntoDados *conjunto) : QObject(parent)
{
    defineConjunto(conjunto);
}

void FonteDados::defineConjunto(ConjuntoDados *conjunto)
{
    if (conjunto == m_conjunto && (conjunto || m_ligacoes.isEmpty()))
        return;
    for (const auto &l : m_ligacoes)
        disconnect(l);
    m_ligacoes.clear();
    m_conjunto = conjunto;
    if (conjunto) {
        m_ligacoes << connect(conjunto, &ConjuntoDados::estadoMudou, this, &FonteDados::estadoMudou);
        m_ligacoes << connect(conjunto, &ConjuntoDados::dadosMudaram, this, &FonteDados::dadosMudaram);
        // The QPointer is already null when destroyed fires, so listeners of conjuntoTrocado read
        // a null dataset.
        m_ligacoes << connect(conjunto, &QObject::destroyed, this, [this] {
            m_ligacoes.clear();
            emit conjuntoTrocado();
        });
    }
    // conjuntoTrocado goes first, so that listeners relink before they reload.
    emit conjuntoTrocado();
    emit estadoMudou();
    emit dadosMudaram(nullptr);
}

} // namespace vek::dataset
