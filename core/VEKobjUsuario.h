/*
 * Holds one user account as plain values; the setters neither check nor transform what they
 * receive.
 */
#pragma once
// TUsuario: one row of USUARIOS. CodPerfil: 0 built-in account,
// 1 administrator, 2 issuer. Senha, CR01 and CR02 (the answers to the security
// questions CP01 and CP02) hold scrambled text.
#include <QString>

class TUsuario {
public:
    QString Email() const { return m_Email; }
    void setEmail(const QString &valor) { m_Email = valor; }
    // A new object already holds 0, which is a meaningful profile, so set the profile explicitly
    // when creating a user.
    int CodPerfil() const { return m_CodPerfil; }
    void setCodPerfil(int valor) { m_CodPerfil = valor; }
    QString Cpf() const { return m_Cpf; }
    void setCpf(const QString &valor) { m_Cpf = valor; }
    // Returned and stored as is: the scrambling is done outside this class, so the setter expects
    // text that is already scrambled.
    QString Senha() const { return m_Senha; }
    void setSenha(const QString &valor) { m_Senha = valor; }
    int CodUsuario() const { return m_CodUsuario; }
    void setCodUsuario(int valor) { m_CodUsuario = valor; }
    QString DescUsuario() const { return m_DescUsuario; }
    void setDescUsuario(const QString &valor) { m_DescUsuario = valor; }
    QString Login() const { return m_Login; }
    void setLogin(const QString &valor) { m_Login = valor; }
    QString URXCRC() const { return m_URXCRC; }
    void setURXCRC(const QString &valor) { m_URXCRC = valor; }
    // The answer that goes with question CP02, as CR01 goes with CP01; change question and answer
    // together.
    QString CR02() const { return m_CR02; }
    void setCR02(const QString &valor) { m_CR02 = valor; }
    QString CR01() const { return m_CR01; }
    void setCR01(const QString &valor) { m_CR01 = valor; }
    // An integer identifying the question, not its wording; 0 until set.
    int CP02() const { return m_CP02; }
    void setCP02(int valor) { m_CP02 = valor; }
    int CP01() const { return m_CP01; }
    void setCP01(int valor) { m_CP01 = valor; }

private:
    QString m_Email;
    int m_CodPerfil = 0;
    QString m_Cpf;
    QString m_Senha;
    int m_CodUsuario = 0;
    QString m_DescUsuario;
    QString m_Login;
    QString m_URXCRC;
    QString m_CR02;
    QString m_CR01;
    int m_CP02 = 0;
    int m_CP01 = 0;
};
