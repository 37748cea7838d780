/*
 * Carries one number of a sequence with its series, issuer, status and dates, every field as text
 * exactly as it was set. Nothing is parsed or checked, so converting and validating fall to the
 * code that uses it.
 */
#pragma once
// TSequenciaNumerica: one number of a received numeric sequence.
#include <QString>

class TSequenciaNumerica {
public:
    QString NumeroNota() const { return m_NumeroNota; }
    void setNumeroNota(const QString &valor) { m_NumeroNota = valor; }
    QString SerieNota() const { return m_SerieNota; }
    void setSerieNota(const QString &valor) { m_SerieNota = valor; }
    QString Versao() const { return m_Versao; }
    void setVersao(const QString &valor) { m_Versao = valor; }
    QString CodEmitente() const { return m_CodEmitente; }
    void setCodEmitente(const QString &valor) { m_CodEmitente = valor; }
    // Text here, whereas CodStatus in TNotaFiscal is an int: convert before comparing the two.
    QString CodStatus() const { return m_CodStatus; }
    void setCodStatus(const QString &valor) { m_CodStatus = valor; }
    // Also text rather than QDateTime, so ordering by it is chronological only if its format sorts
    // that way.
    QString DataSolicitacao() const { return m_DataSolicitacao; }
    void setDataSolicitacao(const QString &valor) { m_DataSolicitacao = valor; }
    QString DataAlteracao() const { return m_DataAlteracao; }
    void setDataAlteracao(const QString &valor) { m_DataAlteracao = valor; }
    QString IdGuid() const { return m_IdGuid; }
    void setIdGuid(const QString &valor) { m_IdGuid = valor; }

private:
    QString m_NumeroNota;
    QString m_SerieNota;
    QString m_Versao;
    QString m_CodEmitente;
    QString m_CodStatus;
    QString m_DataSolicitacao;
    QString m_DataAlteracao;
    QString m_IdGuid;
};
