#pragma once
// TfrmCadastroEmitente: the emitter register window. Emitters are included
// by hand, edited after a check of the row checksum, and deleted while they
// are neither maintained by the sequence service nor the current emitter.
// An emitter maintained by the service lets only its responsible person be
// edited.
#include "core/ui/VEKAncestralLocal.h"
#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableView;
class TdmEmitente;
class TdmTipoEmitente;

// What a violated emitter row needs from the number store and the sequence
// windows; the program body fills it in. Unset: no free numbers, no pending
// invoices, no cancel window.
struct LigacoesCadastroEmitente {
    std::function<bool(const QString &codEmitente)> existemNumerosLivres;
    std::function<bool()> existemNotasPendentes; // the current emitter's, status 2
    std::function<void()> abreCancelamentoSequencia;
};

class TfrmCadastroEmitente : public TURXfrmAncestralVEK {
    Q_OBJECT
public:
    // Null modules: the process's dmEmitente() and dmTipoEmitente().
    explicit TfrmCadastroEmitente(TdmEmitente *emitentes = nullptr, TdmTipoEmitente *tipos = nullptr,
                                  QWidget *parent = nullptr);
    ~TfrmCadastroEmitente() override;

    static void DefineLigacoes(LigacoesCadastroEmitente ligacoes);

    // ---- design
    vek::dataset::FonteDados *dsTipoEmitente;
    QComboBox *dblkcbxTipoEmitente;
    QLineEdit *dbedtDescEmitente;
    QLineEdit *dbedtCNPJEmitente;
    QLineEdit *dbedtInscEstadual;
    QLineEdit *dbedtEmail;
    QGroupBox *rgAtualizadoOnline;
    QRadioButton *rbParcial = nullptr;
    QRadioButton *rbCompleta = nullptr;
    QLineEdit *dbedtCodUndAdm;
    QLineEdit *dbedtUndAdm;
    QLineEdit *dbedtSigla;
    QLineEdit *dbedtMunicipio;
    QLineEdit *dbedtDescResponsavel;
    QLineEdit *dbedtCPFResponsavel;
    QLineEdit *dbedtInscEstadualMatriz;
    QTableView *dbgrdEmitentes;

    // ---- handlers
    void FormCreate() override;
    void FormShow() override;
    void dsAncestralDataChange() override;
    void actdbAncestralIncluirExecute() override;
    void actdbAncestralEditarExecute() override;
    void actdbAncestralGravarExecute() override;
    void actdbAncestralCancelarExecute() override;
    void actdbAncestralExcluirComMensagemExecute() override;
    void dblkcbxTipoEmitenteClick();

    void HabilitaCampos(bool completo);
    void DesabilitaCampos();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void AbreDataSets();
    // Nothing to type: the emitter's fields and the responsible person's.
    void bloqueiaCampos();
    void configuraInscricao();
    void mostraAtualizadoOnline();
    int tipoAtual() const;
    TdmEmitente &m_emitentes;
};
