#pragma once
// TfrmBuscaRemetenteDestinatario: the modal window in which the invoice
// window picks its sender, recipient or carrier from the party register.
// The caller sets the kind of search and the invoice's data, runs it, and on
// Accepted takes the current row of the kind's dataset (cdsRemetente,
// cdsDestinatario or cdsTransportador). Only a double-click on a row picks;
// any other way out answers Rejected.
#include "core/ui/VEKAncestralLocal.h"
#include "invoices/BuscaParte.h"
#include <functional>

class QTableView;

class TfrmBuscaRemetenteDestinatario : public TURXfrmAncestralVEK {
    Q_OBJECT
public:
    explicit TfrmBuscaRemetenteDestinatario(QWidget *parent = nullptr);

    // ---- set by the caller before showing
    int TipoBusca = vek::busca::Remetente;
    QString TipoNota;
    QString TipoIdentificacao;
    QString CodigoParte1, CodigoParte2;

    // A row was picked (double-click).
    bool ParteSelecionada() const { return m_parteSelecionada; }

    // ---- design
    QTableView *dbgrdRemetenteDestinatarioTransportador;
    QToolButton *btn1;
    QToolButton *btnAjuda;

    // The dataset the kind lists (valid after FormShow).
    vek::dataset::ConjuntoDados *ConjuntoBuscado() const;

    // What btn1 opens: the party register window, modally. Tests put their
    // own here.
    std::function<void(QWidget *pai)> AbreCadastroPartes;

    void ReabrePesquisas();
    void AplicaTipoBusca();

    // ---- handlers
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void dbgrdRemetenteDestinatarioTransportadorDblClick();
    void btn1Click();
    void btnAjudaClick();

private:
    vek::dataset::ConjuntoDados *conjunto(vek::busca::ConjuntoBusca c) const;
    bool m_parteSelecionada = false;
    vek::busca::RegraBusca m_regra;
    // The list the base window's creation read, until the first search uses it.
    vek::dataset::ConjuntoDados *m_listaLidaNaCriacao = nullptr;
};
