#pragma once
// TUsuariosRN: the rules of the users register and of the password
// operations. Checks of a save work on the current row of
// dmUsuarios.cdsUsuarios and show their own message (an error box) when
// they fail.
#include <QString>
#include <QStringList>

class TdmUsuarios;

// The two fixed lists of security questions (index = position from 0).
const QStringList &PerguntasSeguranca01();
const QStringList &PerguntasSeguranca02();

class TUsuariosRN {
public:
    // Null: the process's instance (dmUsuarios()).
    explicit TUsuariosRN(TdmUsuarios *dm = nullptr);

    // Before a save of the users window: a new code when inserting, then the
    // profile, CPF, login and e-mail checks in that order.
    bool ValidaUsuario();
    // Not the logged-in user's own row, and another administrator remains.
    bool PodeExcluir();
    void GeraCodigoUsuario();
    // The row is an administrator, or another administrator exists.
    bool PerfilValido();
    bool CpfDisponivel();
    bool LoginDisponivel();
    bool ExisteOutroAdministrador();
    bool ValidaEmailUsuario();
    bool UsuarioLogadoTemPrivilegio();

    // Stores the new password (clear text as typed) of the user. Raises
    // "FALHA AO ALTERAR SENHA!" when it cannot be stored.
    bool AlteraSenha(int codUsuario, const QString &novaSenha);

    // Forgotten password: the answers (clear, as typed) must match the user
    // with that login and those two question indexes in that order.
    enum class ResultadoRespostas { Redefinida, Incorreta, Bloqueada };
    struct Redefinicao {
        ResultadoRespostas resultado = ResultadoRespostas::Incorreta;
        QString novaSenha; // the one-time password, when Redefinida
    };
    // Each wrong try counts against the login typed; at the limit the reset
    // of that login is locked (no answer is checked any more) until an
    // administrator resets its password.
    Redefinicao RedefineSenhaPorRespostas(const QString &login, int pergunta01, const QString &resposta01,
                                          int pergunta02, const QString &resposta02);
    // Administrator reset: a one-time password for the user, returned.
    QString RedefineSenhaUsuario(int codUsuario);
    // DESC_USUARIO of the current row of cdsAlteraSenha, upper case.
    QString RetornaNomeUsuarioSelecionado();

private:
    TdmUsuarios &m_dm;
};
