#pragma once
// TLoginRN: who may log in, and the integrity checks every login runs (the
// login window's and the developer run's automatic one alike).
#include <QString>

class TdmParamentros;
class TdmUsuarios;

class TLoginRN {
public:
    // Null: the process's instances.
    explicit TLoginRN(TdmUsuarios *usuarios = nullptr, TdmParamentros *parametros = nullptr);

    // The user with that login and password becomes the logged-in user. The
    // built-in account (its login name, or any row of code 0) is refused
    // while the setting SolicitarLoginLocal is "1", except in a developer run.
    bool EfetuaLogin(const QString &login, const QString &senhaEmbaralhada);
    bool VerificaIntegridadeUsuario(const QString &codUsuario);
    bool VerificaIntegridadeParametros();

    // One whole login: the password as typed (scrambled here), then the user
    // row's checksum and the PARAMETROS digest.
    enum class Resultado {
        Aceito,           // logged in (CodUsuario set)
        Invalido,         // unknown login or wrong password (or refused)
        UsuarioAlterado,  // the user row fails its checksum: the program ends
        BaseAlterada,     // the PARAMETROS digest is broken: the program ends
    };
    Resultado Autentica(const QString &login, const QString &senha, QString *codUsuario = nullptr);
    // The developer run's automatic login with the built-in account.
    Resultado LoginAutomatico(QString *codUsuario = nullptr);
    // The logged-in user's password is a one-time one and must be changed.
    bool SenhaProvisoria(const QString &codUsuario);

    // Message and log line of a broken PARAMETROS digest.
    static QString MensagemBaseAlterada();
    static QString MensagemUsuarioAlterado();

private:
    TdmUsuarios &m_usuarios;
    TdmParamentros &m_parametros;
};
