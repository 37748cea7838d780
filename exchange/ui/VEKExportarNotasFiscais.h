#pragma once
// TfrmExportarNotasFiscais: the export window. The current emitter's
// transmitted invoices, each with a tick; "Selecionar Todas", a number
// range ("Selecionar Grupo") and "Exportar Notas", which writes the ticked
// invoices as exchange files into the export folder of the day. The rules
// live in TExportacaoNotasRN; the ticks never reach the database.
#include "core/ui/VEKAncestralLocal.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TdmGeraXMLNotaFiscal;
class TdmNotaFiscal;

class TfrmExportarNotasFiscais : public TURXfrmAncestralVEK {
    Q_OBJECT
public:
    // Null modules: the process's instances.
    explicit TfrmExportarNotasFiscais(TdmNotaFiscal *notas = nullptr, TdmGeraXMLNotaFiscal *gera = nullptr,
                                      QWidget *parent = nullptr);
    ~TfrmExportarNotasFiscais() override;

    // ---- design
    QTableView *dbgrdExportarNotas;
    QLabel *img1, *lbl1, *img2, *lbl2;
    QCheckBox *chkTodas;
    QCheckBox *chkGrupo;
    QLineEdit *medtInicio;
    QLineEdit *medtFim;
    QToolButton *pspbAdicionarGrupo;
    QToolButton *pspbExportar;
    QPushButton *btnAjuda;

    // ---- handlers
    void FormCreate() override;
    void FormShow() override;
    void FormCloseQuery(bool &podeFechar) override;
    void dbgrdExportarNotasCellClick(int linha, int coluna);
    void chkTodasClick();
    void chkGrupoClick();
    void pspbAdicionarGrupoClick();
    void pspbExportarClick();

private:
    void zeraFaixa();
    vek::dataset::ConjuntoDados &lista() const;
    TdmNotaFiscal &m_notas;
    TdmGeraXMLNotaFiscal *m_gera;
};
