#pragma once
// TfrmRemetenteDestinatarioTransportador: the party register window, a party
// on the page "Dados Iniciais" and its address on the page "Logradouro". The
// rules live in TRemetenteDestinatarioTransportadorRN; the window applies the
// identification choice to its edits, asks for the checks in the order of a
// save and saves the party and its address together.
#include "core/ui/VEKAncestralLocal.h"
#include <array>

class QComboBox;
class QLineEdit;
class QTabWidget;
class QTableView;

class TfrmRemetenteDestinatarioTransportador : public TURXfrmAncestralVEK {
    Q_OBJECT
public:
    // Works on the process's modules: dmRemetDestTransp(), dmLogradouro(),
    // dmPais(), dmUF(), dmCidade(), dmTipoContratado().
    explicit TfrmRemetenteDestinatarioTransportador(QWidget *parent = nullptr);
    ~TfrmRemetenteDestinatarioTransportador() override; // FechaDataSet

    // ---- design
    vek::dataset::FonteDados *dsLkpLogradouro;
    vek::dataset::FonteDados *dsLkpPais;
    vek::dataset::FonteDados *dsLkpUF;
    vek::dataset::FonteDados *dsLkpCidade;
    vek::dataset::FonteDados *dsLkpTipoLogradouro;
    vek::dataset::FonteDados *dsLkpTipoContratado;
    std::array<vek::dataset::FonteDados *, 6> dsTipoComplemento; // dsTipoComplemento01..06

    QTableView *DBGrid1;
    QTabWidget *pgcPrincipal;    // "Dados Iniciais", "Logradouro"
    QTabWidget *pgcComplementos; // "Complemento 01" .. "Complemento 06"
    QComboBox *dblkcbbTipoCadastro;
    QComboBox *dbcbbTipoIdentificacao;
    QLineEdit *dbedtCPFCNPJ;
    QLineEdit *dbedtNome;
    QLineEdit *dbedtInscEstadual;
    QLineEdit *dbedtFone;
    QLineEdit *dbedtContato;
    QLineEdit *dbedtEmail;
    QComboBox *dblkcbbCOD_PAIS;
    QComboBox *dblkcbbCOD_UF;
    QComboBox *dblkcbbCOD_MUNICIPIO;
    QComboBox *dblkcbbCOD_TIPO_LOGRADOURO;
    QLineEdit *dbedtLogradouro;
    QLineEdit *dbedtNumero;
    QLineEdit *dbedtBairro;
    QLineEdit *dbedtCEP;
    QLineEdit *dbedtDistrito;
    std::array<QComboBox *, 6> dblkcbbTipoComplemento; // dblkcbbTipoComplemento01..06
    std::array<QLineEdit *, 6> dbedtDESC_COMPLEMENTO;  // dbedtDESC_COMPLEMENTO1..6

    // Opens the dataset of every data source but dsAncestral (closes them).
    void AbreDataSet();
    void FechaDataSet();
    // Enables (disables) every bound edit and combo and shows the first page
    // of both page controls.
    void HabilitaCampos();
    void DesabilitaCampos();
    // The identification chosen: the CPF/CNPJ length, the registration edit
    // and the required colours; the row as TRemetenteDestinatarioTransportadorRN
    // ::AplicaIdentificacao leaves it.
    void AplicaIdentificacao(const QString &identificacao);

    // ---- handlers
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void actdbAncestralIncluirExecute() override;
    void actdbAncestralEditarExecute() override;
    void actdbAncestralGravarExecute() override;
    void actdbAncestralCancelarExecute() override;
    void actdbAncestralExcluirComMensagemExecute() override;
    void actAncestralFecharExecute() override;

private:
    QList<QWidget *> camposVinculados() const;
    // The lookup list's current row follows the combo's choice and the
    // bound key (the kind and state lists narrow other lists when they move).
    void acompanhaLista(QComboBox *combo, vek::dataset::FonteDados *fonte, const QString &campo,
                        vek::dataset::ConjuntoDados *lista, const QString &chave);
};
