#pragma once
// The report preview ("Previsão do Relatório"): the pages at 100 %, a
// maximized modal window, printing allowed from it through the system's
// print dialog ("Opções de Impressão"). instalaVisualizacao() makes the
// report module show its previews here.
#include "platform/report/Relatorio.h"

#include <QDialog>

class QPrintPreviewWidget;
class QPrinter;
class QToolBar;
class TdmRelatorios;

// The system's print dialog in front of the chosen printer (CUPS where
// present); null when the user cancels or the system has no printer.
class SeletorImpressoraDialogo : public vek::report::SeletorImpressora {
public:
    explicit SeletorImpressoraDialogo(QWidget *pai = nullptr) : m_pai(pai) {}
    bool existeImpressora() const override;
    std::unique_ptr<QPrinter> impressora(const QString &tituloTrabalho) override;

private:
    QWidget *m_pai;
};

class TfrmVisualizacaoRelatorio : public QDialog {
    Q_OBJECT
public:
    // `seletor` (not owned; null: the print dialog) gives the printer of the
    // print button.
    TfrmVisualizacaoRelatorio(vek::report::Relatorio &relatorio, vek::report::SeletorImpressora *seletor = nullptr,
                              QWidget *pai = nullptr);
    ~TfrmVisualizacaoRelatorio() override;

    QPrintPreviewWidget *previa() const { return m_previa; }
    int paginas() const;
    // Prints through the seletor; false (with the reason) when nothing was
    // printed.
    bool imprime(QString *erro = nullptr);
    QString erroDesenho() const { return m_erroDesenho; }

private:
    void desenha(QPrinter *impressora);

    vek::report::Relatorio &m_relatorio;
    vek::report::SeletorImpressora *m_seletor;
    std::unique_ptr<SeletorImpressoraDialogo> m_dialogo;
    std::unique_ptr<QPrinter> m_impressoraPrevia;
    QPrintPreviewWidget *m_previa;
    QToolBar *m_barra;
    QString m_erroDesenho;
};

// Shows each preview of the report module in this window, modally and
// maximized, parented to `pai`, and the progress of its runs ("Gerando
// Página n", "Imprimindo página n") in the status popup.
void instalaVisualizacao(TdmRelatorios &relatorios, QWidget *pai = nullptr);
