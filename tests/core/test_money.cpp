/*
 * Checks the arithmetic, text and database conversions of Money, whose scaled value is a 64-bit
 * count of ten-thousandths, so 26750 stands for 2.675. Text in the tables passes through m() and
 * leTexto, and results are compared as four-decimal text or as the raw scaled integer. Because of
 * that shared path, a fault in leTexto or formata shows up in the arithmetic tests as well. The
 * tables pin down two rounding rules, halves away from zero and halves to even, and the later
 * tests cover refused input and the ends of the 64-bit range.
 */
#include "core/Money.h"

#include <QTest>

#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

// Lets a test column carry a Valor, as banco_data needs. The macro belongs at global scope, ahead
// of the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(vek::db::Valor)

namespace {

// Reads an amount written with a decimal comma. Unreadable text throws instead of dereferencing an
// empty result, so a mistyped literal stops the test rather than feeding it an undefined value.
Money m(const char *texto)
{
    const auto lido = Money::leTexto(QString::fromLatin1(texto));
    if (!lido)
        throw std::invalid_argument(texto);
    return *lido;
}

// Ends of the scaled range, not whole units: kMax is 922337203685477.5807 as an amount.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

} // namespace

class TestMoney : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one named the same plus _data and runs it once per row.
    // Renaming one of the two alone leaves the QFETCH calls without their table.
    void arredondado2_data();
    void arredondado2();
    void multiplica2_data();
    void multiplica2();
    void percentuais_data();
    void percentuais();
    void rateio_data();
    void rateio();
    void rateioSobreZero();
    void formata_data();
    void formata();
    void leTexto_data();
    void leTexto();
    void banco_data();
    void banco();
    void bancoRecusa();
    void paraDecimal_data();
    void paraDecimal();
    void estouro();
    void somaEComparacao();
};

// The "0.00" round trip: two decimals, halves away from zero.
void TestMoney::arredondado2_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("esperado");
    // An exact tie in decimal: 26750 is 267.5 cents and goes to 268. A binary double holds 2.675
    // slightly below the tie and would give 2.67.
    QTest::newRow("2,675") << u"2,675"_s << u"2,6800"_s;
    QTest::newRow("2,665") << u"2,665"_s << u"2,6700"_s;
    QTest::newRow("2,6749") << u"2,6749"_s << u"2,6700"_s;
    QTest::newRow("-2,675") << u"-2,675"_s << u"-2,6800"_s;
    QTest::newRow("-2,6749") << u"-2,6749"_s << u"-2,6700"_s;
    QTest::newRow("0,0001") << u"0,0001"_s << u"0,0000"_s;
    QTest::newRow("0,005") << u"0,005"_s << u"0,0100"_s;
    QTest::newRow("-0,005") << u"-0,005"_s << u"-0,0100"_s;
    // Rounds to zero cents, and the text must then carry no minus sign.
    QTest::newRow("-0,0049 sem sinal") << u"-0,0049"_s << u"0,0000"_s;
    // The carry runs through both decimals into the integer part; the next row, 50 ten-thousandths
    // lower, stays just under the tie.
    QTest::newRow("123456789,9999") << u"123456789,9999"_s << u"123456790,0000"_s;
    QTest::newRow("123456789,9949") << u"123456789,9949"_s << u"123456789,9900"_s;
}

void TestMoney::arredondado2()
{
    QFETCH(QString, valor);
    QFETCH(QString, esperado);
    // Four decimals are printed so that anything left in the third or fourth place would show. The
    // pattern is written with a dot although the output has a comma.
    QCOMPARE(m(valor.toLatin1()).arredondado2().formata(u"0.0000"), esperado);
}

void TestMoney::multiplica2_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("meio centavo exato") << u"1,07"_s << u"2,5"_s << u"2,6800"_s; // 2.675
    // Rounding is to two decimals, not four: 9.9999 is 999.99 cents and becomes 10.0000.
    QTest::newRow("quatro casas") << u"3,3333"_s << u"3"_s << u"10,0000"_s;  // 9.9999
    QTest::newRow("frações mínimas") << u"0,0001"_s << u"0,0001"_s << u"0,0000"_s;
    QTest::newRow("negativo") << u"-1,07"_s << u"2,5"_s << u"-2,6800"_s;
    QTest::newRow("grande") << u"123456789,9999"_s << u"1"_s << u"123456790,0000"_s;
    // 12345678.9999 x 1000 = 12345678999.9 needs 128 bits in between.
    QTest::newRow("produto largo") << u"12345678,9999"_s << u"1000"_s << u"12345678999,9000"_s;
    QTest::newRow("zero") << u"0"_s << u"99,9999"_s << u"0,0000"_s;
}

void TestMoney::multiplica2()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, esperado);
    QCOMPARE(Money::multiplica2(m(a.toLatin1()), m(b.toLatin1())).formata(u"0.0000"), esperado);
    // Swapping the factors must not change the result, which rules out rounding one factor before
    // multiplying.
    QCOMPARE(Money::multiplica2(m(b.toLatin1()), m(a.toLatin1())).formata(u"0.0000"), esperado);
}

// this x p / 100: two decimals halves away from zero, or four decimals halves
// to even.
void TestMoney::percentuais_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("pct");
    QTest::addColumn<QString>("duasCasas");
    QTest::addColumn<QString>("quatroCasas");
    // Base 1000.00 with a 33.33 % reduction: 1000 x 66.67 / 100.
    QTest::newRow("base reduzida") << u"1000"_s << u"66,67"_s << u"666,7000"_s << u"666,7000"_s;
    // 666.70 x 18 / 100 is 120.006: the two-decimal form rounds up to 120.01 while the
    // four-decimal form keeps it exactly.
    QTest::newRow("icms 18%") << u"666,70"_s << u"18"_s << u"120,0100"_s << u"120,0060"_s;
    // The row that tells the two rules apart: 0.00005 lies midway between 0 and 0.0001, and half
    // to even gives 0 where half away from zero would give 0.0001.
    QTest::newRow("empate em 4 casas, par abaixo") << u"0,0001"_s << u"50"_s << u"0,0000"_s << u"0,0000"_s;
    // 0.00015 lies midway between 0.0001 and 0.0002; the even neighbour is the upper one.
    QTest::newRow("empate em 4 casas, par acima") << u"0,0003"_s << u"50"_s << u"0,0000"_s << u"0,0002"_s;
    QTest::newRow("empate negativo") << u"-0,0003"_s << u"50"_s << u"0,0000"_s << u"-0,0002"_s;
    QTest::newRow("meio centavo") << u"0,25"_s << u"10"_s << u"0,0300"_s << u"0,0250"_s; // 0.025
    QTest::newRow("meio centavo negativo") << u"-0,25"_s << u"10"_s << u"-0,0300"_s << u"-0,0250"_s;
    QTest::newRow("cem por cento") << u"123456789,9999"_s << u"100"_s << u"123456790,0000"_s << u"123456789,9999"_s;
}

void TestMoney::percentuais()
{
    QFETCH(QString, valor);
    QFETCH(QString, pct);
    QFETCH(QString, duasCasas);
    QFETCH(QString, quatroCasas);
    const Money v = m(valor.toLatin1()), p = m(pct.toLatin1());
    QCOMPARE(v.percentual2(p).formata(u"0.0000"), duasCasas);
    QCOMPARE(v.percentual(p).formata(u"0.0000"), quatroCasas);
}

void TestMoney::rateio_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("parte");
    QTest::addColumn<QString>("todo");
    QTest::addColumn<QString>("esperado");
    // Freight 10.00 over three equal items: 3.3333 each, not forced to add up.
    QTest::newRow("terço") << u"10"_s << u"50"_s << u"150"_s << u"3,3333"_s;
    // The multiplication has to come before the division. Rounding 100/150 to 0.6667 first would
    // give 6.6670 instead of 6.6667.
    QTest::newRow("dois terços") << u"10"_s << u"100"_s << u"150"_s << u"6,6667"_s;
    QTest::newRow("empate par abaixo") << u"0,0001"_s << u"1"_s << u"2"_s << u"0,0000"_s;
    QTest::newRow("empate par acima") << u"0,0003"_s << u"1"_s << u"2"_s << u"0,0002"_s;
    QTest::newRow("todo negativo") << u"10"_s << u"50"_s << u"-150"_s << u"-3,3333"_s;
    QTest::newRow("inteiro") << u"50"_s << u"1000"_s << u"1000"_s << u"50,0000"_s;
}

void TestMoney::rateio()
{
    QFETCH(QString, valor);
    QFETCH(QString, parte);
    QFETCH(QString, todo);
    QFETCH(QString, esperado);
    QCOMPARE(m(valor.toLatin1()).rateio(m(parte.toLatin1()), m(todo.toLatin1())).formata(u"0.0000"),
             esperado);
}

void TestMoney::rateioSobreZero()
{
    // A zero total throws even when the part is zero too, so callers must rule it out beforehand.
    // m() throws a different exception type, so a bad literal cannot pass for the expected one.
    QVERIFY_THROWS_EXCEPTION(std::domain_error, m("10").rateio(m("0"), m("0")));
}

void TestMoney::formata_data()
{
    // Starts from the scaled integer, which keeps leTexto out of the formatting checks.
    QTest::addColumn<qint64>("escalado");
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("0.00") << qint64(26750) << u"0.00"_s << u"2,68"_s;
    QTest::newRow("0.00 negativo") << qint64(-26750) << u"0.00"_s << u"-2,68"_s;
    QTest::newRow("0.00 mínimo") << qint64(1) << u"0.00"_s << u"0,00"_s;
    // The checksum's form of an amount before the separators are removed.
    QTest::newRow("#,##0.00") << qint64(25007500) << u"#,##0.00"_s << u"2.500,75"_s;
    // The 0 before the decimal mark in the pattern forces a leading zero, and the minus sign goes
    // in front of it.
    QTest::newRow("#,##0.00 -0,5") << qint64(-5000) << u"#,##0.00"_s << u"-0,50"_s;
    QTest::newRow("#,##0.00 zero") << qint64(0) << u"#,##0.00"_s << u"0,00"_s;
    QTest::newRow("#,##0.00 grande") << qint64(1234567899999) << u"#,##0.00"_s << u"123.456.790,00"_s;
    QTest::newRow("#,##0.0000") << qint64(1234567899999) << u"#,##0.0000"_s << u"123.456.789,9999"_s;
    // Extra groups in the pattern are optional places: a small amount gets neither padding nor
    // stray separators.
    QTest::newRow("###,###,##0.0000") << qint64(1) << u"###,###,##0.0000"_s << u"0,0001"_s;
}

void TestMoney::formata()
{
    QFETCH(qint64, escalado);
    QFETCH(QString, padrao);
    QFETCH(QString, esperado);
    QCOMPARE(Money::deEscalado(escalado).formata(padrao), esperado);
}

void TestMoney::leTexto_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<qint64>("escalado");
    QTest::newRow("milhar") << u"1.234,56"_s << true << qint64(12345600);
    QTest::newRow("negativo") << u"-0,5"_s << true << qint64(-5000);
    QTest::newRow("inteiro") << u"1500"_s << true << qint64(15000000);
    QTest::newRow("mínimo") << u"0,0001"_s << true << qint64(1);
    QTest::newRow("grande") << u"123.456.789,9999"_s << true << qint64(1234567899999);
    // A fifth decimal is accepted and rounded, not refused. The tie goes away from zero, since
    // half to even would give 0 here.
    QTest::newRow("quinta casa") << u"0,00005"_s << true << qint64(1);
    // Empty text yields no value rather than zero, so the caller can tell the two apart.
    QTest::newRow("vazio") << u""_s << false << qint64(0);
    // A dot is a thousands mark in this format. Simply dropping it would turn 1.5 into 15, hence
    // the refusal.
    QTest::newRow("ponto decimal") << u"1.5"_s << false << qint64(0);
    QTest::newRow("letras") << u"12a"_s << false << qint64(0);
}

void TestMoney::leTexto()
{
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QFETCH(qint64, escalado);
    const auto lido = Money::leTexto(texto);
    QCOMPARE(lido.has_value(), valido);
    // Reached with has_value() equal to valido, so the dereference below happens for a present
    // value.
    if (valido)
        QCOMPARE(lido->escalado(), escalado);
}

void TestMoney::banco_data()
{
    QTest::addColumn<vek::db::Valor>("valor");
    QTest::addColumn<qint64>("escalado");
    using vek::db::Decimal;
    using vek::db::Valor;
    // A database null becomes zero, unlike empty text in leTexto.
    QTest::newRow("nulo") << Valor() << qint64(0);
    QTest::newRow("NUMERIC(18,2)") << Valor(Decimal{250075, 2}) << qint64(25007500);
    QTest::newRow("NUMERIC(15,4)") << Valor(Decimal{1234567899999, 4}) << qint64(1234567899999);
    // -0.12345 is -1234.5 ten-thousandths; the tie goes away from zero to -1235, where half to
    // even would give -1234.
    QTest::newRow("escala 6, meio") << Valor(Decimal{-123450, 6}) << qint64(-1235);
    // A plain integer counts whole units: 18 becomes 180000.
    QTest::newRow("inteiro") << Valor(qint64(18)) << qint64(180000);
    QTest::newRow("double") << Valor(0.1) << qint64(1000);
    QTest::newRow("double negativo") << Valor(-2.675) << qint64(-26750);
    // Text from the database uses a decimal dot, the reverse of what leTexto reads; bancoRecusa
    // shows the comma being refused.
    QTest::newRow("texto simples") << Valor(u"-1234.5"_s) << qint64(-12345000);
}

void TestMoney::banco()
{
    QFETCH(vek::db::Valor, valor);
    QFETCH(qint64, escalado);
    QCOMPARE(Money::deValor(valor).escalado(), escalado);
}

void TestMoney::bancoRecusa()
{
    using vek::db::Decimal;
    using vek::db::Valor;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Money::deValor(Valor(QDate(2024, 1, 1))));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Money::deValor(Valor(u"1,5"_s)));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Money::deValor(Valor(u"abc"_s)));
    // The quotient still fits in 64 bits, but scaling it by 10000 goes past the limit about
    // tenfold.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money::deValor(Valor(qint64(kMax / 1000))));
    // Needs a range check before the conversion, because casting an out-of-range double to an
    // integer is undefined in C++.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money::deValor(Valor(1e300)));
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money::deDecimal(Decimal{kMax, 2}));
}

void TestMoney::paraDecimal_data()
{
    QTest::addColumn<qint64>("escalado");
    QTest::addColumn<int>("escala");
    QTest::addColumn<qint64>("esperado");
    QTest::newRow("4 casas") << qint64(1234567899999) << 4 << qint64(1234567899999);
    // Loses digits: 123456789.9999 becomes 123456790.00, which is why the way back is compared
    // from four decimals up.
    QTest::newRow("2 casas") << qint64(1234567899999) << 2 << qint64(12345679000);
    QTest::newRow("2 casas meio negativo") << qint64(-26750) << 2 << qint64(-268);
    QTest::newRow("6 casas") << qint64(1) << 6 << qint64(100);
}

void TestMoney::paraDecimal()
{
    QFETCH(qint64, escalado);
    QFETCH(int, escala);
    QFETCH(qint64, esperado);
    const vek::db::Decimal d = Money::deEscalado(escalado).paraDecimal(escala);
    QCOMPARE(d.escalado, esperado);
    QCOMPARE(d.escala, escala);
    // Back from the database without loss at four decimals or more.
    if (escala >= Money::kEscala)
        QCOMPARE(Money::deDecimal(d).escalado(), escalado);
}

void TestMoney::estouro()
{
    const Money maximo = Money::deEscalado(kMax);
    const Money minimo = Money::deEscalado(kMin);
    const Money um = Money::deEscalado(1);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, maximo + um);
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, minimo - um);
    // The lowest 64-bit value has no positive counterpart, so even a change of sign can overflow.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, -minimo);
    Money acumulado = maximo;
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, acumulado += um);
    QCOMPARE(acumulado, maximo); // a failed sum leaves the value alone
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money::multiplica2(maximo, Money::deInteiro(2)));
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money::deInteiro(kMax / 1000));
    // Going from four to six decimals multiplies by 100, which the largest amount cannot bear.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, maximo.paraDecimal(6));
    // Rounding at the ends of the range stays inside it.
    QCOMPARE(maximo.arredondado2(), Money::deEscalado(kMax - 7));
    // The lowest scaled value ends in 5808 and its nearest whole cent in 5800, hence the 8.
    // Subtracting 50 before dividing would overflow here, so the rounding must work without that
    // step.
    QCOMPARE(minimo.arredondado2(), Money::deEscalado(kMin + 8));
    // Evaluated left to right: the subtraction makes room for the addition.
    QCOMPARE((maximo - um + um), maximo);
}

void TestMoney::somaEComparacao()
{
    // Relies on a default Money being zero.
    Money soma;
    for (int i = 0; i < 3; ++i)
        soma += m("3,3333");
    // Three rounded thirds of 10 add up to 9.9999; the sum is exact and does not recover the
    // missing 0.0001.
    QCOMPARE(soma, m("9,9999"));
    QVERIFY(soma < m("10"));
    QVERIFY(m("-0,0001") < Money());
    QCOMPARE(m("-0,0001").sinal(), -1);
    QVERIFY(Money().ehZero());
    QCOMPARE(m("1050") - m("50"), m("1000"));
    QCOMPARE(-m("2,5"), m("-2,5"));
    // deInteiro takes whole units, not scaled ones. This is how a 33.33 % reduction yields the
    // 66.67 used in percentuais_data.
    QCOMPARE(Money::deInteiro(100) - m("33,33"), m("66,67"));
}

// Runs on a core application without a GUI, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestMoney)
#include "test_money.moc"
