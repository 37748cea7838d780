#pragma once
// TfrmTransmissaoNota: the transmission window. "Transmitir" runs
// TTransmissaoNotas; the memo shows its lines and the bar its progress
// while the files are written and while the transmitter runs.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class TdmGeraXMLNotaFiscal;
class TdmNotaFiscal;
class TdmPrincipal;
class TdmSequenciaNumerica;
class TTransmissaoNotas;

class TfrmTransmissaoNota : public QDialog {
    Q_OBJECT
public:
    // Null modules: the process's instances.
    explicit TfrmTransmissaoNota(QWidget *parent = nullptr, TdmPrincipal *dm = nullptr,
                                 TdmGeraXMLNotaFiscal *gera = nullptr, TdmNotaFiscal *notas = nullptr,
                                 TdmSequenciaNumerica *sequencia = nullptr);
    ~TfrmTransmissaoNota() override;

    // ---- design
    QLabel *lbl1;
    QToolButton *sBtnTransmitir;
    QPlainTextEdit *mmoMensagens;
    QProgressBar *pbAndamento;
    QPushButton *btnFechar;
    QPushButton *btnAjuda;

    // The run (tests switch its pause off).
    TTransmissaoNotas &Transmissao() { return *m_transmissao; }

    // ---- handlers
    void FormShow();
    void sBtnTransmitirClick();
    void btnFecharClick();
    void btnAjudaClick();

public slots:
    void reject() override; // no closing while a run goes on

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;

private:
    std::unique_ptr<TTransmissaoNotas> m_transmissao;
    bool m_emAndamento = false;
};
