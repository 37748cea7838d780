#pragma once
// Money: the amounts, quantities, unit values and percentages of an invoice,
// held as a signed count of ten-thousandths (four decimals, exact). Never a
// double: every product and quotient is worked out exactly on 128-bit
// intermediates and rounded once, by one of the two rules the invoice uses:
//
//   two decimals, halves away from zero  (the "0.00" round trip: item totals,
//                                         tax amounts; 2.675 -> 2.68)
//   four decimals, halves to even        (freight shares, ICMS on freight
//                                         before its credit)
//
// Arithmetic that leaves the 64-bit range throws std::overflow_error.
//
//   Money total = Money::multiplica2(quantidade, unitario);
//   Money base  = (total + frete).percentual2(Money::deInteiro(100) - reducao);
//   Money icms  = base.percentual2(aliquota);
//   QString t   = total.formata(u"#,##0.00");   // "1.234,57"
#include "platform/db/Valor.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <optional>

class Money {
public:
    static constexpr int kEscala = 4;
    static constexpr qint64 kFator = 10000;

    constexpr Money() noexcept = default;

    // From a count of ten-thousandths: 12345 is 1.2345.
    static constexpr Money deEscalado(qint64 decimilesimos) noexcept
    {
        Money m;
        m.m_valor = decimilesimos;
        return m;
    }
    // Whole units: 18 is 18.0000.
    static Money deInteiro(qint64 unidades);
    // A database decimal of any scale; more than four decimals round halves
    // away from zero.
    static Money deDecimal(const vek::db::Decimal &decimal);
    // A value read from a statement: null gives 0; a decimal or an integer is
    // exact; a double goes to the nearest ten-thousandth (halves to even);
    // text is read in the plain form "-1234.5". Throws std::invalid_argument
    // for other kinds (dates, binary...) and for text that is not a number.
    static Money deValor(const vek::db::Valor &valor);
    // Brazilian text as typed or shown: "1.234,56", "-0,5", "1500"
    // (vek::text::leNumero); nullopt when it is not such a number.
    static std::optional<Money> leTexto(QStringView texto);

    constexpr qint64 escalado() const noexcept { return m_valor; }
    // The value at another scale (0..18), halves away from zero when
    // decimals are dropped; a header column of two decimals takes
    // paraDecimal(2).
    vek::db::Decimal paraDecimal(int escala = kEscala) const;
    vek::db::Valor paraValor() const { return vek::db::Valor(paraDecimal()); }

    constexpr bool ehZero() const noexcept { return m_valor == 0; }
    constexpr int sinal() const noexcept { return (m_valor > 0) - (m_valor < 0); }

    constexpr auto operator<=>(const Money &) const noexcept = default;

    Money operator-() const;
    Money operator+(Money outro) const;
    Money operator-(Money outro) const;
    Money &operator+=(Money outro);
    Money &operator-=(Money outro);

    // The value rounded to two decimals, halves away from zero.
    Money arredondado2() const;
    // a x b rounded to two decimals, halves away from zero (quantity x unit
    // value = item total).
    static Money multiplica2(Money a, Money b);
    // this x percentual / 100, rounded to two decimals, halves away from zero.
    Money percentual2(Money percentual) const;
    // this x percentual / 100, to the nearest ten-thousandth, halves to even.
    Money percentual(Money percentual) const;
    // this x parte / todo, to the nearest ten-thousandth, halves to even: the
    // share of an amount spread by weight (freight over item totals). Throws
    // std::domain_error when todo is zero.
    Money rateio(Money parte, Money todo) const;

    // Formatted with a pattern of vek::text::formataNumero: "0.00",
    // "#,##0.00", "#,##0.0000", "###,###,##0.0000"... ("," and ".").
    QString formata(QStringView padrao = u"0.00") const;

private:
    qint64 m_valor = 0;
};
