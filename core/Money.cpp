/*
 * Does fixed-point arithmetic on a 64-bit count of ten-thousandths. Each operation widens to 128
 * bits, divides at most once through divideArredondando() with an explicit tie rule, and narrows
 * through cabe(), which throws instead of wrapping. Rounding once matters: rounding to four
 * decimals and then to two could move a value across a half.
 */
#include "core/Money.h"

#include "platform/text/FormatoBr.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using Int128 = __int128;

constexpr Int128 kMaximo = std::numeric_limits<qint64>::max();
constexpr Int128 kMinimo = std::numeric_limits<qint64>::min();

enum class Desempate { AfastaDoZero, Par };

[[noreturn]] void estouro()
{
    throw std::overflow_error("Valor monetário fora da faixa de 64 bits.");
}

// The range is checked while the value is still 128 bits wide; after the cast an overflow could no
// longer be seen.
qint64 cabe(Int128 valor)
{
    if (valor > kMaximo || valor < kMinimo)
        estouro();
    return qint64(valor);
}

// Callers pass exponents from 0 to 14, so even a full 64-bit value times the result fits in 128
// bits.
Int128 potencia10(int expoente)
{
    Int128 p = 1;
    for (int i = 0; i < expoente; ++i)
        p *= 10;
    return p;
}

// numerador / denominador to the nearest integer; denominador > 0.
Int128 divideArredondando(Int128 numerador, Int128 denominador, Desempate desempate)
{
    Int128 q = numerador / denominador; // truncates toward zero
    Int128 r = numerador % denominador; // same sign as numerador
    // Compares twice the remainder with the divisor, so no fraction is needed. For 25 / 10, q is 2
    // and dobro equals 10, a tie: AfastaDoZero gives 3, Par keeps the even 2. The step takes its
    // sign from numerador because q may be 0, as in -5 / 10, which goes to -1 when moving away
    // from zero.
    const Int128 resto = r < 0 ? -r : r;
    const Int128 dobro = 2 * resto;
    bool afasta = false;
    if (dobro > denominador)
        afasta = true;
    else if (dobro == denominador)
        afasta = desempate == Desempate::AfastaDoZero || (q % 2 != 0);
    if (afasta)
        q += numerador < 0 ? -1 : 1;
    return q;
}

// numerador / denominador ten-thousandths, rounded to two decimals halves
// away from zero and given back in ten-thousandths.
Money duasCasas(Int128 numerador, Int128 denominador)
{
    // One hundredth is 100 ten-thousandths, hence the larger divisor. For 2.675, 26750 / 100 is
    // 267 with a tie, so 268, given back as 26800.
    const Int128 centesimos = divideArredondando(numerador, denominador * 100, Desempate::AfastaDoZero);
    return Money::deEscalado(cabe(centesimos * 100));
}

} // namespace

Money Money::deInteiro(qint64 unidades)
{
    return deEscalado(cabe(Int128(unidades) * kFator));
}

Money Money::deDecimal(const vek::db::Decimal &decimal)
{
    if (decimal.escala < 0 || decimal.escala > 18)
        throw std::invalid_argument("Escala decimal fora de 0..18.");
    // Up to four decimals this is an exact multiplication: 12.5 arrives as 125 at scale 1 and
    // becomes 125000.
    if (decimal.escala <= kEscala)
        return deEscalado(cabe(Int128(decimal.escalado) * potencia10(kEscala - decimal.escala)));
    return deEscalado(cabe(divideArredondando(decimal.escalado, potencia10(decimal.escala - kEscala),
                                              Desempate::AfastaDoZero)));
}

Money Money::deValor(const vek::db::Valor &valor)
{
    if (valor.ehNulo())
        return {};
    if (valor.ehDecimal())
        return deDecimal(valor.comoDecimal());
    if (valor.ehInteiro())
        return deInteiro(valor.inteiro());
    if (valor.ehReal()) {
        const double escalado = std::nearbyint(valor.real() * double(kFator)); // halves to even
        // 2^63 is exactly representable; anything from it up does not fit.
        if (!std::isfinite(escalado) || escalado >= 9223372036854775808.0 || escalado < -9223372036854775808.0)
            estouro();
        return deEscalado(qint64(escalado));
    }
    if (valor.ehTexto()) {
        QString texto = valor.texto();
        if (!texto.contains(u','))
            texto.replace(u'.', u',');
        else
            texto.clear(); // the plain form has no grouping; refuse "1,5"
        if (const auto lido = vek::text::leNumero(texto, kEscala))
            return deEscalado(*lido);
        throw std::invalid_argument("Texto não é um valor numérico.");
    }
    throw std::invalid_argument("Tipo de valor não monetário.");
}

std::optional<Money> Money::leTexto(QStringView texto)
{
    if (const auto lido = vek::text::leNumero(texto, kEscala))
        return deEscalado(*lido);
    return std::nullopt;
}

vek::db::Decimal Money::paraDecimal(int escala) const
{
    if (escala < 0 || escala > 18)
        throw std::invalid_argument("Escala decimal fora de 0..18.");
    if (escala >= kEscala)
        return {cabe(Int128(m_valor) * potencia10(escala - kEscala)), escala};
    return {cabe(divideArredondando(m_valor, potencia10(kEscala - escala), Desempate::AfastaDoZero)), escala};
}

Money Money::operator-() const
{
    // The lowest 64-bit value has no positive counterpart; negating it in 128 bits lets cabe()
    // throw.
    return deEscalado(cabe(-Int128(m_valor)));
}

Money Money::operator+(Money outro) const
{
    return deEscalado(cabe(Int128(m_valor) + outro.m_valor));
}

Money Money::operator-(Money outro) const
{
    return deEscalado(cabe(Int128(m_valor) - outro.m_valor));
}

Money &Money::operator+=(Money outro)
{
    // The sum is complete before the assignment, so an overflow leaves this amount unchanged.
    return *this = *this + outro;
}

Money &Money::operator-=(Money outro)
{
    return *this = *this - outro;
}

Money Money::arredondado2() const
{
    return duasCasas(m_valor, 1);
}

Money Money::multiplica2(Money a, Money b)
{
    // a x b has eight decimals: numerator over 10^4 ten-thousandths.
    return duasCasas(Int128(a.m_valor) * b.m_valor, kFator);
}

// The percentage carries its own factor of 10000, and the 100 makes it a fraction: 200.00 at 18%
// is 2000000 x 180000 / 1000000 = 360000, or 36.00.
Money Money::percentual2(Money percentual) const
{
    return duasCasas(Int128(m_valor) * percentual.m_valor, Int128(kFator) * 100);
}

Money Money::percentual(Money percentual) const
{
    return deEscalado(cabe(divideArredondando(Int128(m_valor) * percentual.m_valor,
                                              Int128(kFator) * 100, Desempate::Par)));
}

Money Money::rateio(Money parte, Money todo) const
{
    if (todo.m_valor == 0)
        throw std::domain_error("Rateio sobre um total zero.");
    Int128 numerador = Int128(m_valor) * parte.m_valor;
    Int128 denominador = todo.m_valor;
    // divideArredondando() needs a positive divisor; changing both signs keeps the quotient.
    if (denominador < 0) {
        numerador = -numerador;
        denominador = -denominador;
    }
    return deEscalado(cabe(divideArredondando(numerador, denominador, Desempate::Par)));
}

QString Money::formata(QStringView padrao) const
{
    return vek::text::formataNumero(m_valor, kEscala, padrao);
}
