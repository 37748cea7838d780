/*
 * Normalises and checks the parts of an address before they are stored. The number and the
 * municipality, state and country codes must pass EhInteiro by way of validaInteiro, yet they are
 * kept as the original text, not as numbers. Complement types pass a length check and are then
 * upper-cased; free descriptions are only upper-cased. Both private validators put the setter's
 * name into the exception's origin text, so a refusal can be traced to its property.
 */
#include "core/VEKobjLogradouro.h"

#include "core/VEKExceptions.h"

#include <limits>

// Scans once from left to right with a single index: blanks, sign, base prefix, then digits up to
// the end. Trailing blanks are not skipped, so " 12" passes and "12 " fails.
bool TLogradouro::EhInteiro(QStringView texto)
{
    qsizetype i = 0;
    const qsizetype n = texto.size();
    // Only the space character is skipped; a leading tab is later rejected as a non-digit.
    while (i < n && texto[i] == u' ')
        ++i;
    bool negativo = false;
    if (i < n && (texto[i] == u'+' || texto[i] == u'-')) {
        // The sign affects only the decimal limit: "-2147483648" passes while "2147483648" does
        // not.
        negativo = texto[i] == u'-';
        ++i;
    }

    int base = 10;
    if (i < n && texto[i] == u'$') {
        base = 16;
        ++i;
    } else if (i < n && (texto[i] == u'x' || texto[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && texto[i] == u'0' && (texto[i + 1] == u'x' || texto[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Catches texts with no digits left, such as "", "-", "$" or "0x", which the loop below would
    // otherwise accept without testing anything.
    if (i >= n)
        return false;

    // Decimal stays within the signed range; hexadecimal takes any 32-bit
    // pattern, as the framework's reader does.
    const quint64 limite = base == 16 ? 0xFFFFFFFFull
                           : negativo ? quint64(std::numeric_limits<qint32>::max()) + 1
                                      : quint64(std::numeric_limits<qint32>::max());
    // 64 bits are needed because a step can exceed the limit before it is tested. The value
    // entering a step is at most FFFFFFFF, so multiplying by 16 and adding a digit cannot
    // overflow.
    quint64 valor = 0;
    for (; i < n; ++i) {
        const char16_t c = texto[i].unicode();
        int digito;
        if (c >= u'0' && c <= u'9')
            digito = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digito = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digito = c - u'A' + 10;
        else
            return false;
        valor = valor * base + digito;
        // Tested after every digit, so a very long text stops early instead of wrapping round to a
        // small value; leading zeros never trip it.
        if (valor > limite)
            return false;
    }
    return true;
}

// An empty text is refused too, with code 25, so these properties cannot be cleared through their
// setters.
void TLogradouro::validaInteiro(const QString &valor, const char *setter) const
{
    if (!EhInteiro(valor))
        throw EObjetoInvalido(25, EObjetoInvalido::MontaOrigem(
                                      QStringLiteral("VEKobjLogradouro - ") + QLatin1StringView(setter)
                                      + QStringLiteral(". -> ")));
}

// Two characters pass and three are refused with code 27; an empty type is accepted. The
// complement number serves only to name the setter in the message.
void TLogradouro::validaTipoComplemento(const QString &valor, int complemento) const
{
    if (valor.size() > TamanhoMaximoTipoComplemento)
        throw EObjetoInvalido(27, EObjetoInvalido::MontaOrigem(
                                      QStringLiteral("VEKobjLogradouro - setCodTipoComplemento%1. -> ")
                                          .arg(complemento)));
}

void TLogradouro::setDescLogradouro(const QString &valor) { m_DescLogradouro = valor.toUpper(); }
void TLogradouro::setDescBairro(const QString &valor) { m_DescBairro = valor.toUpper(); }
void TLogradouro::setDistrito(const QString &valor) { m_Distrito = valor.toUpper(); }

void TLogradouro::setNumero(const QString &valor)
{
    validaInteiro(valor, "setNumero");
    // The accepted text is stored unconverted: "$1F" stays "$1F", and leading blanks or zeros are
    // kept, so readers must cope with the same syntax.
    m_Numero = valor;
}

void TLogradouro::setCodMunicipio(const QString &valor)
{
    validaInteiro(valor, "setCodMunicipio");
    m_CodMunicipio = valor;
}

void TLogradouro::setCodUF(const QString &valor)
{
    validaInteiro(valor, "setCodUF");
    m_CodUF = valor;
}

void TLogradouro::setCodPais(const QString &valor)
{
    validaInteiro(valor, "setCodPais");
    m_CodPais = valor;
}

void TLogradouro::setCodTipoComplemento1(const QString &valor)
{
    validaTipoComplemento(valor, 1);
    m_CodTipoComplemento1 = valor.toUpper();
}

void TLogradouro::setCodTipoComplemento2(const QString &valor)
{
    validaTipoComplemento(valor, 2);
    m_CodTipoComplemento2 = valor.toUpper();
}

void TLogradouro::setCodTipoComplemento3(const QString &valor)
{
    validaTipoComplemento(valor, 3);
    m_CodTipoComplemento3 = valor.toUpper();
}

void TLogradouro::setCodTipoComplemento4(const QString &valor)
{
    validaTipoComplemento(valor, 4);
    m_CodTipoComplemento4 = valor.toUpper();
}

void TLogradouro::setCodTipoComplemento5(const QString &valor)
{
    validaTipoComplemento(valor, 5);
    m_CodTipoComplemento5 = valor.toUpper();
}

void TLogradouro::setCodTipoComplemento6(const QString &valor)
{
    validaTipoComplemento(valor, 6);
    m_CodTipoComplemento6 = valor.toUpper();
}

// Descriptions have no length limit here and are not checked against the complement type of the
// same number.
void TLogradouro::setDescComplemento1(const QString &valor) { m_DescComplemento1 = valor.toUpper(); }
void TLogradouro::setDescComplemento2(const QString &valor) { m_DescComplemento2 = valor.toUpper(); }
void TLogradouro::setDescComplemento3(const QString &valor) { m_DescComplemento3 = valor.toUpper(); }
void TLogradouro::setDescComplemento4(const QString &valor) { m_DescComplemento4 = valor.toUpper(); }
void TLogradouro::setDescComplemento5(const QString &valor) { m_DescComplemento5 = valor.toUpper(); }
void TLogradouro::setDescComplemento6(const QString &valor) { m_DescComplemento6 = valor.toUpper(); }
