/*
 * Holds the identification, address and contact data of one party as plain values, the same type
 * serving all three roles of an invoice. Setters store without checking or normalising, and
 * related fields, such as a municipality's code and name, are not kept in step. Instances hold no
 * pointers, so a copy is independent of its source and can be changed without affecting an invoice
 * that points at the original.
 */
#pragma once
// TRemetDestinTransp: one sender, recipient or carrier, from the party
// register or from an invoice's party copy. DescRemetDestinTransp is the
// party's name; CodTipoContratado is 1 for a sender or recipient, 2 for a
// carrier.
#include <QString>

// TNotaFiscal refers to parties by raw pointer, so an instance attached to an invoice must stay
// alive, and must not be moved by its container, while that invoice uses it.
class TRemetDestinTransp {
public:
    QString Logradouro() const { return m_Logradouro; }
    void setLogradouro(const QString &valor) { m_Logradouro = valor; }
    // The six complements are pairs joined by number: CodTipoComplemento2 gives the type of the
    // text in DescComplemento2. The accessors are not declared in numeric order, so check the
    // digit when adding or copying lines. Nothing requires the pairs to be filled from 1 upwards
    // or both halves to be present.
    QString CodTipoComplemento2() const { return m_CodTipoComplemento2; }
    void setCodTipoComplemento2(const QString &valor) { m_CodTipoComplemento2 = valor; }
    QString CodTipoComplemento3() const { return m_CodTipoComplemento3; }
    void setCodTipoComplemento3(const QString &valor) { m_CodTipoComplemento3 = valor; }
    QString Bairro() const { return m_Bairro; }
    void setBairro(const QString &valor) { m_Bairro = valor; }
    QString CodTipoComplemento1() const { return m_CodTipoComplemento1; }
    void setCodTipoComplemento1(const QString &valor) { m_CodTipoComplemento1 = valor; }
    QString FoneFax() const { return m_FoneFax; }
    void setFoneFax(const QString &valor) { m_FoneFax = valor; }
    QString CodTipoComplemento6() const { return m_CodTipoComplemento6; }
    void setCodTipoComplemento6(const QString &valor) { m_CodTipoComplemento6 = valor; }
    QString CodTipoComplemento4() const { return m_CodTipoComplemento4; }
    void setCodTipoComplemento4(const QString &valor) { m_CodTipoComplemento4 = valor; }
    QString DescComplemento2() const { return m_DescComplemento2; }
    void setDescComplemento2(const QString &valor) { m_DescComplemento2 = valor; }
    QString CodEmitente() const { return m_CodEmitente; }
    void setCodEmitente(const QString &valor) { m_CodEmitente = valor; }
    QString CodTipoComplemento5() const { return m_CodTipoComplemento5; }
    void setCodTipoComplemento5(const QString &valor) { m_CodTipoComplemento5 = valor; }
    QString DescComplemento3() const { return m_DescComplemento3; }
    void setDescComplemento3(const QString &valor) { m_DescComplemento3 = valor; }
    // Independent of DescMunicipio and SiglaUF; when a party changes town, all three have to be
    // set. 0 is the starting value.
    int CodMunicipio() const { return m_CodMunicipio; }
    void setCodMunicipio(int valor) { m_CodMunicipio = valor; }
    QString DescComplemento1() const { return m_DescComplemento1; }
    void setDescComplemento1(const QString &valor) { m_DescComplemento1 = valor; }
    // Text, like the property of the same name in TNotaFiscal, but not linked to it: a party
    // attached to an invoice does not take over the invoice's value.
    QString SqNotaFiscal() const { return m_SqNotaFiscal; }
    void setSqNotaFiscal(const QString &valor) { m_SqNotaFiscal = valor; }
    QString DescComplemento6() const { return m_DescComplemento6; }
    void setDescComplemento6(const QString &valor) { m_DescComplemento6 = valor; }
    QString DescMunicipio() const { return m_DescMunicipio; }
    void setDescMunicipio(const QString &valor) { m_DescMunicipio = valor; }
    QString DescComplemento4() const { return m_DescComplemento4; }
    void setDescComplemento4(const QString &valor) { m_DescComplemento4 = valor; }
    // Text, so a postal code that begins with 0 keeps its first digit.
    QString Cep() const { return m_Cep; }
    void setCep(const QString &valor) { m_Cep = valor; }
    QString DescComplemento5() const { return m_DescComplemento5; }
    void setDescComplemento5(const QString &valor) { m_DescComplemento5 = valor; }
    // One text field for either a CPF (11 digits) or a CNPJ (14 digits). No punctuation is removed
    // or added, so two spellings of the same number compare as different.
    QString CpfCnpj() const { return m_CpfCnpj; }
    void setCpfCnpj(const QString &valor) { m_CpfCnpj = valor; }
    // An integer, so it cannot carry a suffix such as "12A" or a mark for an address without a
    // number; 0 is what a new object holds.
    int Numero() const { return m_Numero; }
    void setNumero(int valor) { m_Numero = valor; }
    QString InscEstadual() const { return m_InscEstadual; }
    void setInscEstadual(const QString &valor) { m_InscEstadual = valor; }
    QString DescRemetDestinTransp() const { return m_DescRemetDestinTransp; }
    void setDescRemetDestinTransp(const QString &valor) { m_DescRemetDestinTransp = valor; }
    QString DescPais() const { return m_DescPais; }
    void setDescPais(const QString &valor) { m_DescPais = valor; }
    QString TipoLogradouro() const { return m_TipoLogradouro; }
    void setTipoLogradouro(const QString &valor) { m_TipoLogradouro = valor; }
    QString SiglaUF() const { return m_SiglaUF; }
    void setSiglaUF(const QString &valor) { m_SiglaUF = valor; }
    QString Distrito() const { return m_Distrito; }
    void setDistrito(const QString &valor) { m_Distrito = valor; }
    // Distinct from DescRemetDestinTransp, which holds the name; this one is the code, kept as
    // text.
    QString CodRemetDestTransp() const { return m_CodRemetDestTransp; }
    void setCodRemetDestTransp(const QString &valor) { m_CodRemetDestTransp = valor; }
    QString TipoIdentificacao() const { return m_TipoIdentificacao; }
    void setTipoIdentificacao(const QString &valor) { m_TipoIdentificacao = valor; }
    QString Email() const { return m_Email; }
    void setEmail(const QString &valor) { m_Email = valor; }
    // A new object holds 0, which is neither of the two documented roles, so the role has to be
    // set explicitly.
    int CodTipoContratado() const { return m_CodTipoContratado; }
    void setCodTipoContratado(int valor) { m_CodTipoContratado = valor; }
    QString DescContato() const { return m_DescContato; }
    void setDescContato(const QString &valor) { m_DescContato = valor; }

private:
    // The texts start null and read as empty, so a partly filled address gives no error when read.
    QString m_Logradouro;
    QString m_CodTipoComplemento2;
    QString m_CodTipoComplemento3;
    QString m_Bairro;
    QString m_CodTipoComplemento1;
    QString m_FoneFax;
    QString m_CodTipoComplemento6;
    QString m_CodTipoComplemento4;
    QString m_DescComplemento2;
    QString m_CodEmitente;
    QString m_CodTipoComplemento5;
    QString m_DescComplemento3;
    int m_CodMunicipio = 0;
    QString m_DescComplemento1;
    QString m_SqNotaFiscal;
    QString m_DescComplemento6;
    QString m_DescMunicipio;
    QString m_DescComplemento4;
    QString m_Cep;
    QString m_DescComplemento5;
    QString m_CpfCnpj;
    int m_Numero = 0;
    QString m_InscEstadual;
    QString m_DescRemetDestinTransp;
    QString m_DescPais;
    QString m_TipoLogradouro;
    QString m_SiglaUF;
    QString m_Distrito;
    QString m_CodRemetDestTransp;
    QString m_TipoIdentificacao;
    QString m_Email;
    int m_CodTipoContratado = 0;
    QString m_DescContato;
};
