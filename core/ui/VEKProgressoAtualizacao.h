#pragma once
// The window of the schema upgrade: shows the step being run and the records
// counted while the run (vek::atualizacao::ExecutaAtualizacao) works; it
// starts the run a second after it is shown and closes when the run ends.
#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QTimer;

class TfrmProgressoAtualizacao : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProgressoAtualizacao(QWidget *parent = nullptr);
    bool Sucesso() const { return m_sucesso; }
    // The pause before each step (1000 ms); tests set a shorter one.
    std::function<void(int ms)> Pausa;
    // The delay before the run starts (1000 ms).
    void DefineAtrasoInicio(int ms);

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;

public:
    // Esc (and any other reject) waits for the run like the frame's close.
    void reject() override;

private:
    void tmr1Timer();

    QLabel *lblSigla;
    QLabel *lblInformacao;
    QLabel *lbl1;
    QLabel *lblValorAtual;
    QLabel *lbl4;
    QLabel *lblValorTotal;
    QProgressBar *pbAtualizacao;
    QProgressBar *pbVersao;
    QTimer *tmr1;
    bool m_sucesso = false;
    bool m_terminou = false;
};
