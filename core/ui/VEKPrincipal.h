#pragma once
// The main window. For now a shell: the caption of the log component and, in
// the status bar, the database and this machine's address. Menus, timers and
// exit rules come with the modules they open.
#include <QMainWindow>

class QLabel;
class TdmPrincipal;

class TfrmPrincipalVEK : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmPrincipalVEK(TdmPrincipal &dm, QWidget *parent = nullptr);

    // The login of the start: in a developer run the built-in account logs
    // in by itself, otherwise the login window is shown. Sets LoginAceito.
    // Ends the program (EncerraPrograma) after the message of a failed
    // integrity check of the user row or of the settings.
    void EfetuaLogin();
    // Set by the login; the program body enters the message loop only when
    // it is set.
    bool LoginAceito() const { return m_loginAceito; }

    // Brings the window to the front (a second start asked for it).
    void trazParaFrente();

    // ---- menu handlers (administrators and the built-in account only)
    void actManterUsuariosExecute();
    void actAlterarSenhaExecute();

private:
    // Says "Usuário sem privilégio..." when the logged-in user may not
    // administer.
    bool UsuarioPrivilegiado();
    bool m_loginAceito = false;
    QLabel *m_lblBanco;
    QLabel *m_lblMaquina;
};
