#pragma once
// TfrmUsuarios: the users register. Checks live in TUsuariosRN; passwords
// and answers typed here are hashed by the data module's post. While editing,
// a password left blank (with its confirmation) and an answer left blank keep
// what is stored: stored values are hashes and cannot be shown.
#include "core/ui/VEKAncestralLocal.h"

class QComboBox;
class QLineEdit;
class QTableView;
class TdmUsuarios;
namespace vek::dataset { class VinculoEdicao; }

class TfrmUsuarios : public TURXfrmAncestralVEK {
    Q_OBJECT
public:
    // Null: the process's instance (dmUsuarios()).
    explicit TfrmUsuarios(TdmUsuarios *dm = nullptr, QWidget *parent = nullptr);
    ~TfrmUsuarios() override; // closes the profile list

    // ---- design
    vek::dataset::FonteDados *dsPerfil;
    QLineEdit *dbedtUsuario;
    QLineEdit *dbedtEmail;
    QLineEdit *dbedtLogin;
    QLineEdit *dbedtSENHA;
    QLineEdit *edtConfirmarSenha;
    QComboBox *dblkcbxCOD_PERFIL;
    QLineEdit *dbedtCPF;
    QComboBox *cbbPergunta01;
    QComboBox *cbbPergunta02;
    QLineEdit *dbedtResp01;
    QLineEdit *dbedtResp02;
    QTableView *DBGrid1;
    QPushButton *btnAjuda;

    void HabilitaCampos();
    void DesabilitaCampos();

    // ---- handlers
    void FormCreate() override;
    void FormShow() override;
    void actdbAncestralIncluirExecute() override;
    void actdbAncestralEditarExecute() override;
    void actdbAncestralGravarExecute() override;
    void actdbAncestralCancelarExecute() override;
    void actdbAncestralExcluirComMensagemExecute() override;
    void dbedtCPFExit();

private:
    void vinculaRespostas(bool vincula);
    void semPerguntaSelecionada();
    void camposHabilitados(bool habilita);
    TdmUsuarios &m_dm;
    vek::dataset::VinculoEdicao *m_senha = nullptr;
    vek::dataset::VinculoEdicao *m_resp01 = nullptr;
    vek::dataset::VinculoEdicao *m_resp02 = nullptr;
};
