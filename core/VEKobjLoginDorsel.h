/*
 * Keeps three texts for the service exactly as given, with no check, trimming or change of case;
 * each reads as an empty string until its setter has been called.
 */
#pragma once
// TLoginDORSEL: the current emitter's credentials for the sequence service.
#include <QString>

class TLoginDORSEL {
public:
    QString Dominio() const { return m_Dominio; }
    void setDominio(const QString &valor) { m_Dominio = valor; }
    QString IdentificacaoSolicitante() const { return m_IdentificacaoSolicitante; }
    void setIdentificacaoSolicitante(const QString &valor) { m_IdentificacaoSolicitante = valor; }
    QString Login() const { return m_Login; }
    void setLogin(const QString &valor) { m_Login = valor; }

private:
    QString m_Dominio;
    QString m_IdentificacaoSolicitante;
    QString m_Login;
};
