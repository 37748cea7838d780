/*
 * Keeps a box of radio buttons and a dataset field in step, using each button's id as the item's
 * index. A click or Escolhe emits escolhido, to which the binding reacts, and then clicado for
 * outside handlers. Loading goes the other way through DefineItemIndex, which emits neither
 * signal, so showing a record does not count as a choice.
 */
#include "GrupoOpcoes.h"
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

using namespace vek;

TGrupoOpcoes::TGrupoOpcoes(const QString &titulo, const QStringList &itens, QWidget *pai, int colunas)
    : QGroupBox(titulo, pai), m_itens(itens), m_botoes(new QButtonGroup(this))
{
    m_botoes->setExclusive(true);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    // With 2 columns, item 3 lands on row 1, column 1; with no column count all items share row 0.
    // An empty list gives n = 0, but the loop then does not run and nothing is divided.
    const int n = colunas > 0 ? colunas : int(itens.size());
    for (int i = 0; i < itens.size(); ++i) {
        auto *b = new QRadioButton(itens[i], this);
        m_botoes->addButton(b, i);
        layout->addWidget(b, i / n, i % n);
    }
    connect(m_botoes, &QButtonGroup::idClicked, this, [this](int i) {
        emit escolhido(i);
        emit clicado(i);
    });
}

int TGrupoOpcoes::ItemIndex() const { return m_botoes->checkedId(); }

void TGrupoOpcoes::DefineItemIndex(int indice)
{
    if (indice == ItemIndex())
        return;
    if (indice < 0 || indice >= m_itens.size()) {
        // An exclusive group keeps one button on unless told otherwise.
        m_botoes->setExclusive(false);
        if (QAbstractButton *b = m_botoes->checkedButton())
            b->setChecked(false);
        m_botoes->setExclusive(true);
        return;
    }
    // idClicked answers to clicks and not to setChecked, so no handler runs here.
    m_botoes->button(indice)->setChecked(true);
}

QString TGrupoOpcoes::ItemTexto() const { return ItemIndex() < 0 ? QString() : m_itens[ItemIndex()]; }

void TGrupoOpcoes::Escolhe(int indice)
{
    if (indice == ItemIndex())
        return;
    DefineItemIndex(indice);
    emit escolhido(indice);
    emit clicado(indice);
}

VinculoGrupoOpcoes::VinculoGrupoOpcoes(TGrupoOpcoes *grupo, dataset::FonteDados *fonte, const QString &campo,
                                       const QStringList &valores)
    : Vinculo(grupo, fonte, campo), m_grupo(grupo), m_valores(valores.isEmpty() ? grupo->Itens() : valores)
{
    // The base constructor cannot reach this class's carrega, so the first load is asked for here,
    // once m_grupo and m_valores are set.
    connect(grupo, &TGrupoOpcoes::escolhido, this, [this] { escolheu(); });
    recarrega();
}

QString VinculoGrupoOpcoes::valorDe(int indice) const
{
    return indice >= 0 && indice < m_valores.size() ? m_valores[indice] : QString();
}

void VinculoGrupoOpcoes::carrega()
{
    const dataset::Campo *c = campo();
    const QString v = c ? c->comoTexto().trimmed() : QString();
    // The match is exact after trimming: with values S and N, a stored "N " gives index 1 and "n"
    // gives -1.
    m_grupo->DefineItemIndex(v.isEmpty() ? -1 : int(m_valores.indexOf(v)));
}

void VinculoGrupoOpcoes::grava()
{
    // With no button on, valorDe(-1) hands the field a null string.
    if (dataset::Campo *c = campo())
        c->defineTexto(valorDe(m_grupo->ItemIndex()));
}
