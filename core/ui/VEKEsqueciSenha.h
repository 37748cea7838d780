#pragma once
// TfrmEsqueciSenha: a user who forgot the password answers the two security
// questions and receives a one-time password (shown once; the next login
// must change it). Wrong tries are limited per login.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmEsqueciSenha : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEsqueciSenha(QWidget *parent = nullptr);

    // ---- design
    QLineEdit *edtLogin;
    QComboBox *cbbPergunta01;
    QLineEdit *edtResp01;
    QComboBox *cbbPergunta02;
    QLineEdit *edtResp02;
    QPushButton *btnRedefinirSenha;
    QPushButton *btnSair;

    // ---- handlers
    void btnRedefinirSenhaClick();

protected:
    void showEvent(QShowEvent *evento) override;
};
