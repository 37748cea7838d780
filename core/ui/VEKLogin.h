#pragma once
// TfrmLogin: the login window shown before the main loop. Its caller reads
// LoginEfetuado and CodUsuario afterwards, and Encerramento(): set when an
// integrity check failed and the program must end.
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *parent = nullptr);

    // ---- design
    QLineEdit *edtLogin;
    QLineEdit *edtSenha;
    QPushButton *sbtnEfetuaLogin;
    QPushButton *bbtnSair;
    QLabel *lbl1;
    QStatusBar *StatusBar1;

    bool LoginEfetuado() const { return m_loginEfetuado; }
    QString CodUsuario() const { return m_codUsuario; }
    // An integrity check failed: the program must end (its message was shown).
    bool Encerramento() const { return m_encerramento; }

    // ---- handlers
    void sbtnEfetuaLoginClick();
    void bbtnSairClick();
    void lbl1Click();

    // A login typed by a script instead of a person (tests, automated runs):
    // the next login window fills its edits with it and confirms once; when
    // that login is refused the window closes. The password is dropped after
    // that one use.
    static void DefineLoginRoteirizado(const QString &login, const QString &senha);
    // Reads that login from the program's standard input: the login on the
    // first line, the password on the second (never on the command line).
    static void LeLoginRoteirizadoEntradaPadrao();

    // Work of the start that the window itself does not need: it runs once
    // the window has painted, while the login is typed, and at the latest
    // before a login is checked or a forgotten password is asked for.
    void DefinePreparo(std::function<void()> preparo) { m_preparo = std::move(preparo); }

protected:
    void showEvent(QShowEvent *evento) override;
    bool event(QEvent *evento) override;

private:
    void executaPreparo();
    void executaRoteiro();
    bool trocaSenhaProvisoria();
    bool m_loginEfetuado = false;
    bool m_encerramento = false;
    bool m_roteirizado = false;
    QString m_codUsuario;
    std::function<void()> m_preparo;
};
