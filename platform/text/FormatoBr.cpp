/*
 * Turns dates, times and scaled integers into Brazilian text and reads such text back. Formatting
 * a number parses the pattern first, rescales the value to the pattern's decimals with rounding,
 * then builds the integer and fraction texts apart and joins them. Reading goes the other way:
 * split at the comma, check the digits, accumulate, round, and test the range last. Both
 * directions work on a 128-bit magnitude and put the sign back at the end, so rounding is
 * symmetric around zero. Nothing is shared between calls.
 */
#include "platform/text/FormatoBr.h"

#include <limits>
#include <stdexcept>

namespace vek::text {

namespace {

using Int128 = __int128;

constexpr int kEscalaMaxima = 18;

// Exponents here stay within 0..18, so scaling a 64-bit magnitude gives at most about 9.2e36,
// below the 1.7e38 a signed 128-bit integer holds.
Int128 potenciaDez(int n)
{
    Int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

QString digitos(Int128 n) // n >= 0
{
    if (n == 0)
        return QStringLiteral("0");
    QString s;
    while (n > 0) {
        s.prepend(QChar(u'0' + static_cast<int>(n % 10)));
        n /= 10;
    }
    return s;
}

QString agrupaMilhares(const QString &inteiro)
{
    QString s;
    const qsizetype n = inteiro.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes in where the digits still to come are a multiple of three: for 1234567
        // that is at i = 1 (6 left) and i = 4 (3 left), giving 1.234.567. The i > 0 test keeps
        // 123456 from starting with one.
        if (i > 0 && (n - i) % 3 == 0)
            s.append(kSeparadorMilhar);
        s.append(inteiro.at(i));
    }
    return s;
}

// |valor| / 10^divisor with halves away from zero.
Int128 divideArredondando(Int128 valor, int divisor)
{
    const Int128 d = potenciaDez(divisor);
    Int128 q = valor / d;
    // Doubling the remainder avoids fractions: 12350 by 100 leaves 50, and 100 >= 100 rounds up to
    // 124, while 12345 leaves 45 and stays 123. The value must not be negative.
    if ((valor % d) * 2 >= d)
        ++q;
    return q;
}

struct Padrao {
    bool agrupa = false;
    int minimoInteiro = 0; // '0' padding of the integer part
    int decimais = 0;      // placeholders after the point
    int minimoDecimais = 0;// up to the last '0' after the point
};

// After the first '.', a second '.' or a ',' falls to the last branch and throws. The position of
// a ',' before the point does not matter.
Padrao analisa(QStringView padrao)
{
    Padrao p;
    bool ponto = false;
    bool zeroInteiro = false;
    bool algumDigito = false;
    for (QChar c : padrao) {
        if (c == u'0' || c == u'#') {
            algumDigito = true;
            if (ponto) {
                ++p.decimais;
                if (c == u'0')
                    p.minimoDecimais = p.decimais;
            } else {
                if (c == u'0')
                    zeroInteiro = true;
                // Once a '0' has been seen, a later '#' counts as a padded place too, so "0##"
                // asks for three digits.
                if (zeroInteiro)
                    ++p.minimoInteiro;
            }
        } else if (c == u'.' && !ponto) {
            ponto = true;
        } else if (c == u',' && !ponto) {
            p.agrupa = true;
        } else {
            throw std::invalid_argument("formataNumero: padrão não suportado: "
                                        + padrao.toString().toStdString());
        }
    }
    // At least one placeholder is required, so an empty pattern or a bare "." is refused.
    if (!algumDigito || p.decimais > kEscalaMaxima)
        throw std::invalid_argument("formataNumero: padrão não suportado: "
                                    + padrao.toString().toStdString());
    return p;
}

void confereEscala(int escala)
{
    if (escala < 0 || escala > kEscalaMaxima)
        throw std::invalid_argument("escala fora de 0..18: " + std::to_string(escala));
}

} // namespace

QString formataData(const QDate &data)
{
    return data.isValid() ? data.toString(kFormatoDataCurta) : QString();
}

QString formataHora(const QTime &hora)
{
    return hora.isValid() ? hora.toString(kFormatoHoraLonga) : QString();
}

QString formataDataHora(const QDateTime &momento)
{
    if (!momento.isValid())
        return {};
    const QTime hora = momento.time();
    // The comparison includes milliseconds: half a second past midnight still prints 00:00:00.
    if (hora == QTime(0, 0))
        return formataData(momento.date());
    return formataData(momento.date()) + u' ' + formataHora(hora);
}

QDate leData(QStringView texto)
{
    const QStringView t = texto.trimmed();
    const auto partes = t.split(u'/');
    if (partes.size() != 3)
        return {};
    // The digit check comes before toInt() so that signs and inner blanks are refused. An empty
    // part, as in "1//2023", fails the minimum length.
    const auto numero = [](QStringView parte, qsizetype minimo, qsizetype maximo) {
        if (parte.size() < minimo || parte.size() > maximo)
            return -1;
        for (QChar c : parte) {
            if (c < u'0' || c > u'9')
                return -1;
        }
        return parte.toInt();
    };
    const int dia = numero(partes[0], 1, 2);
    const int mes = numero(partes[1], 1, 2);
    const int ano = numero(partes[2], 4, 4);
    if (dia < 0 || mes < 0 || ano < 0)
        return {};
    return QDate(ano, mes, dia); // invalid for 31/02/2023 and the like
}

QString formataNumero(qint64 valor, int escala, QStringView padrao)
{
    confereEscala(escala);
    const Padrao p = analisa(padrao);

    const bool negativo = valor < 0;
    // Widened before the sign is dropped, because the lowest qint64 has no positive counterpart in
    // 64 bits.
    Int128 n = valor;
    if (negativo)
        n = -n;
    if (p.decimais >= escala)
        n *= potenciaDez(p.decimais - escala);
    else
        n = divideArredondando(n, escala - p.decimais);

    const Int128 unidade = potenciaDez(p.decimais);
    const Int128 parteInteira = n / unidade;

    // Zero starts as an empty text and only the pattern's padding brings a digit back: 0.5 with
    // "#.00" gives ",50", with "0.00" it gives "0,50".
    QString inteiro = parteInteira == 0 ? QString() : digitos(parteInteira);
    if (inteiro.size() < p.minimoInteiro)
        inteiro = QString(p.minimoInteiro - inteiro.size(), u'0') + inteiro;
    if (p.agrupa)
        inteiro = agrupaMilhares(inteiro);

    QString fracao;
    if (p.decimais > 0) {
        fracao = digitos(n % unidade);
        // Leading zeros lost in the conversion are put back: a remainder of 5 with two decimals is
        // "05".
        fracao = QString(p.decimais - fracao.size(), u'0') + fracao;
        qsizetype fim = fracao.size();
        // Trailing zeros go only down to the last '0' of the pattern: with "0.0#", "50" becomes
        // "5" but "00" stops at "0".
        while (fim > p.minimoDecimais && fracao.at(fim - 1) == u'0')
            --fim;
        fracao.truncate(fim);
    }

    QString saida;
    if (negativo && n != 0)
        saida.append(u'-');
    saida.append(inteiro);
    if (!fracao.isEmpty()) {
        saida.append(kSeparadorDecimal);
        saida.append(fracao);
    }
    return saida;
}

std::optional<qint64> leNumero(QStringView texto, int escala)
{
    confereEscala(escala);
    QStringView t = texto.trimmed();
    bool negativo = false;
    if (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) {
        negativo = t.front() == u'-';
        t = t.mid(1);
    }
    // Only the first comma splits; a second one lands in the fraction and fails its digit check.
    // One side may be empty, so ",5" and "5," are both read.
    const qsizetype virgula = t.indexOf(kSeparadorDecimal);
    const QStringView inteiro = virgula < 0 ? t : t.left(virgula);
    const QStringView fracao = virgula < 0 ? QStringView() : t.mid(virgula + 1);
    if (inteiro.isEmpty() && fracao.isEmpty())
        return std::nullopt;

    const auto soDigitos = [](QStringView s) {
        for (QChar c : s) {
            if (c < u'0' || c > u'9')
                return false;
        }
        return true;
    };
    if (!soDigitos(fracao))
        return std::nullopt;

    // Integer part: plain digits, or groups of three after a first group of 1-3.
    QString digitosInteiros;
    if (inteiro.contains(kSeparadorMilhar)) {
        const auto grupos = inteiro.split(kSeparadorMilhar);
        for (qsizetype i = 0; i < grupos.size(); ++i) {
            const QStringView g = grupos[i];
            const bool tamanhoOk = i == 0 ? (g.size() >= 1 && g.size() <= 3) : g.size() == 3;
            if (!tamanhoOk || !soDigitos(g))
                return std::nullopt;
            digitosInteiros.append(g);
        }
    } else {
        if (!soDigitos(inteiro))
            return std::nullopt;
        digitosInteiros = inteiro.toString();
    }

    // Accumulate with a guard well above qint64 so that overflow is detected.
    const Int128 limite = static_cast<Int128>(1) << 100;
    Int128 n = 0;
    for (QChar c : digitosInteiros) {
        n = n * 10 + (c.unicode() - u'0');
        if (n > limite)
            return std::nullopt;
    }
    const qsizetype usadas = qMin<qsizetype>(fracao.size(), escala);
    // Missing decimals are filled with zeros: "1,5" at scale 4 becomes 15000.
    for (qsizetype i = 0; i < escala; ++i) {
        n = n * 10 + (i < usadas ? fracao.at(i).unicode() - u'0' : 0);
        if (n > limite)
            return std::nullopt;
    }
    // The first dropped digit alone decides: "0,12345" at scale 4 gives 1235. It runs before the
    // sign is applied, so negatives round away from zero too.
    if (fracao.size() > escala && fracao.at(escala) >= u'5')
        ++n; // the rest starts with 5 or more: halves away from zero

    if (negativo)
        n = -n;
    if (n > std::numeric_limits<qint64>::max() || n < std::numeric_limits<qint64>::min())
        return std::nullopt;
    return static_cast<qint64>(n);
}

} // namespace vek::text
