#pragma once
// TfrmAlterarSenha: changes the password of the user chosen in its list (the
// current password must be typed) and lets an administrator reset one to a
// one-time password. Built for one user only (the forced change after a
// reset), it lists that user alone and offers no reset.
#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableView;
class TdmUsuarios;
namespace vek::dataset { class FonteDados; }

class TfrmAlterarSenha : public QDialog {
    Q_OBJECT
public:
    // codUsuarioUnico < 0: every user. Null dm: the process's instance.
    explicit TfrmAlterarSenha(int codUsuarioUnico = -1, QWidget *parent = nullptr, TdmUsuarios *dm = nullptr);
    ~TfrmAlterarSenha() override; // the list's filter is removed

    // ---- design
    vek::dataset::FonteDados *dsAlteraSenha;
    QTableView *DBGrid1;
    QLineEdit *dbedtLOGIN;
    QLineEdit *edtSenhaAtual;
    QLineEdit *edtNovaSenha;
    QLineEdit *edtConfirmarSenha;
    QPushButton *btnConfirma;
    QPushButton *btnRedefinirSenha;
    QPushButton *btnSair;

    // ---- handlers
    void btnConfirmaClick();
    void btnRedefinirSenhaClick();
    bool ValidaPreenchimento();
    bool ValidaSenhas();

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void limpaEdicoes();
    int codigoSelecionado() const;
    TdmUsuarios &m_dm;
    int m_codUsuarioUnico;
};
