#pragma once
// A data-aware radio group (a titled box of exclusive choices) and its
// binding: the field holds the chosen item's value; a field value that is no
// item's shows no choice. A choice made by code through Escolhe behaves as
// the user's: when it changes the choice, the field takes the value and the
// group's `clicado` handlers run.
#include "platform/dataset/Vinculos.h"
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

class TGrupoOpcoes : public QGroupBox {
    Q_OBJECT
public:
    TGrupoOpcoes(const QString &titulo, const QStringList &itens, QWidget *pai = nullptr, int colunas = 0);

    int ItemIndex() const; // -1: no choice
    // Shows the item without running any handler.
    void DefineItemIndex(int indice);
    QString ItemTexto() const;
    const QStringList &Itens() const { return m_itens; }
    // A choice from code: as a click when it changes the choice.
    void Escolhe(int indice);

signals:
    // The user (or Escolhe) changed the choice; the bound field already holds it.
    void clicado(int indice);
    // Before clicado: for the binding.
    void escolhido(int indice);

private:
    QStringList m_itens;
    QButtonGroup *m_botoes;
};

class VinculoGrupoOpcoes : public vek::dataset::Vinculo {
    Q_OBJECT
public:
    // `valores`: stored value of each item (empty: the item texts).
    VinculoGrupoOpcoes(TGrupoOpcoes *grupo, vek::dataset::FonteDados *fonte, const QString &campo,
                       const QStringList &valores = {});
    // The stored value of an item.
    QString valorDe(int indice) const;

protected:
    void carrega() override;
    void grava() override;
    bool bloqueiaEntrada() const override { return somenteLeitura(); }

private:
    TGrupoOpcoes *m_grupo;
    QStringList m_valores;
};
