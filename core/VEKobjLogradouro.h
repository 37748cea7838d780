#pragma once
// TLogradouro: one address of a party or an emitter. CodUsuario is the code
// of the address's owner; Emitente is a reference only (never freed here).
// The validating setters throw EObjetoInvalido before storing, so a refused
// value leaves the property as it was.
#include <QString>
#include <QStringView>

class TEmitente;

class TLogradouro {
public:
    QString CodUsuario() const { return m_CodUsuario; }
    void setCodUsuario(const QString &valor) { m_CodUsuario = valor; }
    QString CodTipoLogradouro() const { return m_CodTipoLogradouro; }
    void setCodTipoLogradouro(const QString &valor) { m_CodTipoLogradouro = valor; }
    QString DescLogradouro() const { return m_DescLogradouro; }
    void setDescLogradouro(const QString &valor);
    QString Numero() const { return m_Numero; }
    void setNumero(const QString &valor);
    QString DescBairro() const { return m_DescBairro; }
    void setDescBairro(const QString &valor);
    QString CodMunicipio() const { return m_CodMunicipio; }
    void setCodMunicipio(const QString &valor);
    QString CodUF() const { return m_CodUF; }
    void setCodUF(const QString &valor);
    QString CodPais() const { return m_CodPais; }
    void setCodPais(const QString &valor);
    QString Distrito() const { return m_Distrito; }
    void setDistrito(const QString &valor);
    QString Cep() const { return m_Cep; }
    void setCep(const QString &valor) { m_Cep = valor; }
    QString CodTipoComplemento1() const { return m_CodTipoComplemento1; }
    void setCodTipoComplemento1(const QString &valor);
    QString DescComplemento1() const { return m_DescComplemento1; }
    void setDescComplemento1(const QString &valor);
    QString CodTipoComplemento2() const { return m_CodTipoComplemento2; }
    void setCodTipoComplemento2(const QString &valor);
    QString DescComplemento2() const { return m_DescComplemento2; }
    void setDescComplemento2(const QString &valor);
    QString CodTipoComplemento3() const { return m_CodTipoComplemento3; }
    void setCodTipoComplemento3(const QString &valor);
    QString DescComplemento3() const { return m_DescComplemento3; }
    void setDescComplemento3(const QString &valor);
    QString CodTipoComplemento4() const { return m_CodTipoComplemento4; }
    void setCodTipoComplemento4(const QString &valor);
    QString DescComplemento4() const { return m_DescComplemento4; }
    void setDescComplemento4(const QString &valor);
    QString CodTipoComplemento5() const { return m_CodTipoComplemento5; }
    void setCodTipoComplemento5(const QString &valor);
    QString DescComplemento5() const { return m_DescComplemento5; }
    void setDescComplemento5(const QString &valor);
    QString CodTipoComplemento6() const { return m_CodTipoComplemento6; }
    void setCodTipoComplemento6(const QString &valor);
    QString DescComplemento6() const { return m_DescComplemento6; }
    void setDescComplemento6(const QString &valor);
    QString TelefoneFax() const { return m_TelefoneFax; }
    void setTelefoneFax(const QString &valor) { m_TelefoneFax = valor; }
    TEmitente *Emitente() const { return m_Emitente; }
    void setEmitente(TEmitente *valor) { m_Emitente = valor; }

    // Longest complement type accepted.
    static constexpr int TamanhoMaximoTipoComplemento = 2;
    // Whether the text reads completely as a 32-bit integer in the integer
    // syntax of the address codes: leading blanks, an optional sign, then
    // decimal digits or hexadecimal digits introduced by "$", "x", "X", "0x"
    // or "0X" (up to FFFFFFFF). Empty, blank-only, out-of-range or any other
    // character: false.
    static bool EhInteiro(QStringView texto);

private:
    QString m_CodUsuario;
    QString m_CodTipoLogradouro;
    QString m_DescLogradouro;
    QString m_Numero;
    QString m_DescBairro;
    QString m_CodMunicipio;
    QString m_CodUF;
    QString m_CodPais;
    QString m_Distrito;
    QString m_Cep;
    QString m_CodTipoComplemento1;
    QString m_DescComplemento1;
    QString m_CodTipoComplemento2;
    QString m_DescComplemento2;
    QString m_CodTipoComplemento3;
    QString m_DescComplemento3;
    QString m_CodTipoComplemento4;
    QString m_DescComplemento4;
    QString m_CodTipoComplemento5;
    QString m_DescComplemento5;
    QString m_CodTipoComplemento6;
    QString m_DescComplemento6;
    QString m_TelefoneFax;
    TEmitente *m_Emitente = nullptr;

    void validaInteiro(const QString &valor, const char *setter) const;
    void validaTipoComplemento(const QString &valor, int complemento) const;
};
