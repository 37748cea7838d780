/*
 * Holds an emitter's data in memory, without touching a database or the network. Setters written
 * in the class body store their argument unchanged, while those defined in the source file change
 * the case of the text, check it, or both. Each check looks only at the value passed in, never at
 * another property, so the setters may be called in any order and nothing here verifies that
 * TipoEmitente and CPfCNPJ agree.
 */
#pragma once
// TEmitente: one emitter, from EMITENTE or from the sequence service's answer.
// The validating setters throw EObjetoInvalido before storing, so a refused
// value leaves the property as it was.
#include <QString>

class TEmitente {
public:
    QString CodEmitente() const { return m_CodEmitente; }
    void setCodEmitente(const QString &valor) { m_CodEmitente = valor; }
    int TipoEmitente() const { return m_TipoEmitente; }
    void setTipoEmitente(int valor) { m_TipoEmitente = valor; }
    QString DescEmitente() const { return m_DescEmitente; }
    // The length is measured on the text as given, before upper-casing: 160 characters pass, 161
    // are refused with code 27.
    void SetDescEmitente(const QString &valor);
    QString CPfCNPJ() const { return m_CPfCNPJ; }
    // Length alone picks the check: 1 to 11 characters go to ValidaCPF, 12 or more to ValidaCNPJ.
    // A CPF typed with its punctuation has 14 characters and is therefore tested as a CNPJ.
    void setCPfCNPJ(const QString &valor);
    QString InscEstadual() const { return m_InscEstadual; }
    void setInscEstadual(const QString &valor) { m_InscEstadual = valor; }
    QString Email() const { return m_Email; }
    void setEmail(const QString &valor);
    QString CodUnidAdm() const { return m_CodUnidAdm; }
    void setCodUnidAdm(const QString &valor) { m_CodUnidAdm = valor; }
    QString DescUnidAdm() const { return m_DescUnidAdm; }
    void setDescUnidAdm(const QString &valor);
    QString SiglaUnidAdm() const { return m_SiglaUnidAdm; }
    void setSiglaUnidAdm(const QString &valor);
    QString MunicipioUnidAdm() const { return m_MunicipioUnidAdm; }
    void setMunicipioUnidAdm(const QString &valor);
    int AtualizadoOnline() const { return m_AtualizadoOnline; }
    void setAtualizadoOnline(int valor) { m_AtualizadoOnline = valor; }
    QString DescResponsavel() const { return m_DescResponsavel; }
    void setDescResponsavel(const QString &valor) { m_DescResponsavel = valor; }
    QString CpfResponsavel() const { return m_CpfResponsavel; }
    void setCpfResponsavel(const QString &valor);
    QString URXCRC() const { return m_URXCRC; }
    // Stored as handed in; changing another property afterwards leaves this checksum untouched.
    void setURXCRC(const QString &valor) { m_URXCRC = valor; }
    QString InscEstadualMatriz() const { return m_InscEstadualMatriz; }
    void setInscEstadualMatriz(const QString &valor) { m_InscEstadualMatriz = valor; }

    // The department's own abbreviation: the CPF/CNPJ of emitters of type 0,
    // stored without a check.
    static inline const QString SiglaDepartamento = QStringLiteral("URX");
    // Longest DescEmitente accepted.
    static constexpr int TamanhoMaximoDescEmitente = 160;

private:
    QString m_CodEmitente;
    // A new object already reads as type 0 before any setter runs.
    int m_TipoEmitente = 0;
    QString m_DescEmitente;
    QString m_CPfCNPJ;
    QString m_InscEstadual;
    QString m_Email;
    QString m_CodUnidAdm;
    QString m_DescUnidAdm;
    QString m_SiglaUnidAdm;
    QString m_MunicipioUnidAdm;
    int m_AtualizadoOnline = 0;
    QString m_DescResponsavel;
    QString m_CpfResponsavel;
    QString m_URXCRC;
    QString m_InscEstadualMatriz;
};
