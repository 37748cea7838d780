#pragma once
// The common body of the receive and cancel windows: a masked password of
// at most 8 characters, a red status line, a progress bar and the buttons
// "&Confirmar" and "&Sair". The window closes only through its buttons:
// "&Sair" always, "&Confirmar" once the flow has run to its end (an empty
// password or a "no" to the first question keeps it open).
#include "exchange/VEKFluxosSequencia.h"
#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TfrmJanelaSequencia : public QDialog, public vek::troca::AndamentoFluxo {
    Q_OBJECT
public:
    // What the flows take from the program (tests replace it).
    void DefineDependencias(vek::troca::DependenciasFluxo dependencias) { m_dependencias = std::move(dependencias); }
    vek::troca::Desfecho UltimoDesfecho() const { return m_desfecho; }
    bool FechamentoPermitido() const { return m_fechamentoPermitido; }

    QLineEdit *edtSenha;
    QLabel *lbl1;
    QProgressBar *pb1;
    QPushButton *btnEfetuaLogin;
    QPushButton *btnSair;

    void btnEfetuaLoginClick();
    void btnSairClick();

    // AndamentoFluxo
    void texto(const QString &texto) override;
    void progresso(int valor) override;
    void ocupado(bool sim) override;
    void focaSenha() override;
    void aguardaServico(bool sim) override;

protected:
    TfrmJanelaSequencia(const QString &titulo, const QString &nomeRotulo, int contextoAjuda, QWidget *parent);
    virtual vek::troca::Desfecho executaFluxo(const QString &senha) = 0;
    // The outcomes after which the window stays open.
    virtual bool mantemAberta(vek::troca::Desfecho desfecho) const = 0;
    vek::troca::DependenciasFluxo &dependencias() { return m_dependencias; }

    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    void reject() override;

private:
    vek::troca::DependenciasFluxo m_dependencias;
    vek::troca::Desfecho m_desfecho = vek::troca::Desfecho::Desistiu;
    bool m_fechamentoPermitido = false;
    bool m_cursorEspera = false;
};
