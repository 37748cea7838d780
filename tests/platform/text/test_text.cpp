/*
 * Exercises the vek::text conversions with Qt Test: Windows-1252 bytes to and from QString, scaled
 * integers to and from Brazilian number text, and dates to and from day/month/year text. Except
 * for the full byte round trip, the tests are table driven: a slot ending in _data fills columns
 * and rows, and the slot with the matching name runs once per row, reading them back with QFETCH.
 * Column names and types therefore have to agree between the two. Numbers travel as a qint64 plus
 * a count of decimal places, so expected results are exact and no floating point is involved.
 */
#include "platform/text/FormatoBr.h"
#include "platform/text/Win1252.h"

#include <QTest>

#include <limits>
#include <optional>
#include <stdexcept>

using namespace vek::text;

// Qt Test finds the private slots through the meta-object and pairs X with X_data by name alone.
// Renaming one without the other leaves the test without its rows.
class TestText : public QObject {
    Q_OBJECT

private slots:
    void win1252_todosOsBytesVoltamIguais();
    void win1252_decodifica_data();
    void win1252_decodifica();
    void win1252_codifica_data();
    void win1252_codifica();

    void formataNumero_data();
    void formataNumero();
    void formataNumero_recusaPadraoOuEscala_data();
    void formataNumero_recusaPadraoOuEscala();

    void leNumero_data();
    void leNumero();

    void formataDataHora_data();
    void formataDataHora();
    void leData_data();
    void leData();
};

void TestText::win1252_todosOsBytesVoltamIguais()
{
    // The array holds every byte value, including 0x00, so the conversions must go by length and
    // not stop at a zero byte.
    QByteArray todos;
    for (int b = 0; b < 256; ++b)
        todos.append(static_cast<char>(b));
    const QString texto = deWin1252(todos);
    QCOMPARE(texto.size(), 256);
    QCOMPARE(paraWin1252(texto), todos);
    // The overload taking a pointer and a length is checked on 0x80 to 0x9F, the block where
    // Windows-1252 departs from Latin-1, starting in the middle of the buffer.
    QCOMPARE(deWin1252(todos.constData() + 0x80, 0x20), texto.mid(0x80, 0x20));
}

void TestText::win1252_decodifica_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("codigo");
    QTest::newRow("euro") << 0x80 << 0x20AC;
    // The bytes 81, 8D, 8F, 90 and 9D have no character in Windows-1252. They decode to the
    // control code of the same number, which is what lets all 256 bytes survive the round trip.
    QTest::newRow("indefinido 81") << 0x81 << 0x0081;
    QTest::newRow("reticencias") << 0x85 << 0x2026;
    QTest::newRow("S caron") << 0x8A << 0x0160;
    QTest::newRow("indefinido 8D") << 0x8D << 0x008D;
    QTest::newRow("indefinido 8F") << 0x8F << 0x008F;
    QTest::newRow("indefinido 90") << 0x90 << 0x0090;
    QTest::newRow("aspa esquerda") << 0x93 << 0x201C;
    QTest::newRow("meia risca") << 0x96 << 0x2013;
    QTest::newRow("travessao") << 0x97 << 0x2014;
    QTest::newRow("marca registrada") << 0x99 << 0x2122;
    QTest::newRow("indefinido 9D") << 0x9D << 0x009D;
    QTest::newRow("Y trema") << 0x9F << 0x0178;
    // From 0xA0 upwards the byte value is the code point itself.
    QTest::newRow("espaco rigido") << 0xA0 << 0x00A0;
    QTest::newRow("C cedilha") << 0xC7 << 0x00C7;
    QTest::newRow("y trema") << 0xFF << 0x00FF;
}

void TestText::win1252_decodifica()
{
    QFETCH(int, byte);
    QFETCH(int, codigo);
    const QString texto = deWin1252(QByteArray(1, static_cast<char>(byte)));
    QCOMPARE(texto.size(), 1);
    QCOMPARE(int(texto.at(0).unicode()), codigo);
}

void TestText::win1252_codifica_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("acentos") << QStringLiteral("ATENÇÃO") << QByteArray::fromHex("415445 4EC7C34F");
    QTest::newRow("euro") << QStringLiteral("€") << QByteArray::fromHex("80");
    QTest::newRow("travessao") << QStringLiteral("—") << QByteArray::fromHex("97");
    QTest::newRow("boneco de neve") << QStringLiteral("a☃b") << QByteArray("a?b");
    // The emoji takes two UTF-16 units in the QString but must give one '?', so output length can
    // be smaller than texto.size().
    QTest::newRow("fora do BMP vira um so ?") << QStringLiteral("x😀y") << QByteArray("x?y");
    // U+0080 becomes '?' because byte 0x80 already means the euro sign. U+009D in the next row
    // keeps its number, since byte 0x9D is otherwise unassigned.
    QTest::newRow("C1 sem byte proprio") << QString(QChar(0x0080)) << QByteArray("?");
    QTest::newRow("C1 de byte indefinido") << QString(QChar(0x009D)) << QByteArray::fromHex("9D");
    QTest::newRow("surrogate solto") << QString(QChar(0xD800)) << QByteArray("?");
    QTest::newRow("vazio") << QString() << QByteArray();
}

void TestText::win1252_codifica()
{
    QFETCH(QString, texto);
    QFETCH(QByteArray, bytes);
    QCOMPARE(paraWin1252(texto), bytes);
    // The length told ahead is the length written (a pair of surrogates is
    // one byte, a lone one too).
    QCOMPARE(tamanhoWin1252(texto), bytes.size());
    // One spare byte holding '#' follows the expected output. If escreveWin1252 wrote past the
    // length it returns, or added a terminating zero, the '#' would be lost and the last
    // comparison would fail.
    QByteArray escrito(bytes.size() + 1, '#');
    QCOMPARE(escreveWin1252(texto, escrito.data()), bytes.size());
    QCOMPARE(escrito, bytes + '#');
}

void TestText::formataNumero_data()
{
    QTest::addColumn<qint64>("valor");
    QTest::addColumn<int>("escala");
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<QString>("esperado");

    // The value is valor divided by 10 to the power escala: 123456789 with escala 2 is 1234567.89.
    // The pattern uses ',' for grouping and '.' for decimals, while the output swaps them. The
    // qint64 casts are needed because a row's data must match its column type exactly.
    QTest::newRow("milhares") << qint64(123456789) << 2 << "#,##0.00" << "1.234.567,89";
    QTest::newRow("zero") << qint64(0) << 4 << "#,##0.00" << "0,00";
    QTest::newRow("menos meio") << qint64(-5000) << 4 << "#,##0.00" << "-0,50";
    QTest::newRow("2500.75") << qint64(25007500) << 4 << "#,##0.00" << "2.500,75";
    QTest::newRow("negativo com milhares") << qint64(-1000000) << 0 << "#,##0" << "-1.000.000";
    QTest::newRow("999 sem separador") << qint64(999) << 0 << "#,##0" << "999";
    QTest::newRow("1000 com separador") << qint64(1000) << 0 << "#,##0" << "1.000";
    // Halves round away from zero: 10050 at escala 4 is 1.0050 and gives 1,01, its negative gives
    // -1,01, and 10049 stays at 1,00.
    QTest::newRow("metade sobe .005") << qint64(10050) << 4 << "0.00" << "1,01";
    QTest::newRow("metade negativa afasta do zero") << qint64(-10050) << 4 << "0.00" << "-1,01";
    QTest::newRow("abaixo da metade") << qint64(10049) << 4 << "0.00" << "1,00";
    QTest::newRow("2.675") << qint64(2675) << 3 << "0.00" << "2,68";
    // The sign depends on the rounded result: -0.0040 becomes 0,00 with no minus, while -0.0050
    // rounds to -0,01 and keeps it.
    QTest::newRow("negativo que vira zero") << qint64(-40) << 4 << "0.00" << "0,00";
    QTest::newRow("-0.005") << qint64(-50) << 4 << "0.00" << "-0,01";
    QTest::newRow("inteiro metade") << qint64(125) << 1 << "0" << "13";
    QTest::newRow("inteiro abaixo") << qint64(124999) << 4 << "0" << "12";
    QTest::newRow("inteiro negativo") << qint64(-125) << 1 << "0" << "-13";
    // Zeros in the pattern set a minimum width, not a maximum, so 123456 under five zeros is
    // printed whole.
    QTest::newRow("zeros a esquerda") << qint64(42) << 0 << "00000" << "00042";
    QTest::newRow("maior que o preenchimento") << qint64(123456) << 0 << "00000" << "123456";
    QTest::newRow("nove digitos") << qint64(123) << 0 << "000000000" << "000000123";
    QTest::newRow("aumenta a escala") << qint64(150) << 2 << "0.0000" << "1,5000";
    QTest::newRow("quatro casas com milhares") << qint64(12345) << 1 << "#,##0.0000" << "1.234,5000";
    QTest::newRow("quantidade zero") << qint64(0) << 4 << "###,###,##0.0000" << "0,0000";
    QTest::newRow("total grande") << qint64(123456789012345) << 2 << "#,###,###,###,##0.00"
                                   << "1.234.567.890.123,45";
    // The magnitude of the qint64 minimum does not fit in a qint64, so simply negating the value
    // before formatting would overflow.
    QTest::newRow("minimo de qint64") << std::numeric_limits<qint64>::min() << 4 << "#,##0.00"
                                      << "-922.337.203.685.477,58";
    QTest::newRow("maximo de qint64") << std::numeric_limits<qint64>::max() << 4 << "0"
                                      << "922337203685478";
    // A '#' decimal drops a trailing zero, and the comma goes too when no decimals remain: 1.00
    // gives 1. A '0' further right makes the places before it mandatory, so 0.#0 prints 1,00.
    QTest::newRow("decimais opcionais") << qint64(150) << 2 << "0.##" << "1,5";
    QTest::newRow("decimais opcionais inteiro") << qint64(100) << 2 << "0.##" << "1";
    QTest::newRow("decimal obrigatorio ate o ultimo 0") << qint64(10000) << 4 << "0.#0" << "1,00";
}

void TestText::formataNumero()
{
    QFETCH(qint64, valor);
    QFETCH(int, escala);
    QFETCH(QString, padrao);
    QFETCH(QString, esperado);
    // The qualified name is required: inside the class, the plain name finds the slot
    // formataNumero, which hides the namespace function.
    QCOMPARE(vek::text::formataNumero(valor, escala, padrao), esperado);
}

void TestText::formataNumero_recusaPadraoOuEscala_data()
{
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<int>("escala");
    // Each row has a single defect, either in the pattern or in the scale, so a missing check
    // shows up under its own row name.
    QTest::newRow("secoes") << "0.00;-0.00" << 2;
    QTest::newRow("literal") << "R$ 0.00" << 2;
    QTest::newRow("expoente") << "0.00E+00" << 2;
    QTest::newRow("sem digitos") << "," << 2;
    QTest::newRow("vazio") << "" << 2;
    QTest::newRow("escala negativa") << "0" << -1;
    QTest::newRow("escala alta") << "0" << 19;
}

void TestText::formataNumero_recusaPadraoOuEscala()
{
    QFETCH(QString, padrao);
    QFETCH(int, escala);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, vek::text::formataNumero(1, escala, padrao));
}

void TestText::leNumero_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("escala");
    QTest::addColumn<std::optional<qint64>>("esperado");
    const auto nada = std::optional<qint64>();
    // Wraps the literal so the row carries the column's exact type, std::optional<qint64>; a bare
    // integer would not match it.
    const auto v = [](qint64 x) { return std::optional<qint64>(x); };

    QTest::newRow("milhares") << "1.234,56" << 2 << v(123456);
    QTest::newRow("sem milhares") << "1234,56" << 2 << v(123456);
    QTest::newRow("negativo") << "-0,5" << 4 << v(-5000);
    QTest::newRow("mais") << "+3" << 0 << v(3);
    QTest::newRow("brancos em volta") << "  2,75 " << 2 << v(275);
    QTest::newRow("so decimais") << ",5" << 1 << v(5);
    QTest::newRow("virgula no fim") << "5," << 2 << v(500);
    // Digits beyond escala are rounded, not refused: 1,005 at escala 2 is 100.5 units and gives
    // 101, and the negative gives -101.
    QTest::newRow("arredonda metade") << "1,005" << 2 << v(101);
    QTest::newRow("arredonda metade negativa") << "-1,005" << 2 << v(-101);
    QTest::newRow("abaixo da metade") << "1,0049" << 2 << v(100);
    QTest::newRow("ponto de milhar") << "1.500" << 0 << v(1500);
    QTest::newRow("varios grupos") << "12.345.678,9" << 1 << v(123456789);
    QTest::newRow("maximo") << "922337203685477,5807" << 4 << v(std::numeric_limits<qint64>::max());
    // The minimum has a magnitude one above the maximum, so the same digits are accepted with a
    // minus and refused without one in the "estouro" row.
    QTest::newRow("minimo") << "-922.337.203.685.477,5808" << 4 << v(std::numeric_limits<qint64>::min());
    QTest::newRow("zero negativo") << "-0,00" << 2 << v(0);

    QTest::newRow("vazio") << "" << 2 << nada;
    QTest::newRow("brancos") << "   " << 2 << nada;
    QTest::newRow("so sinal") << "-" << 2 << nada;
    QTest::newRow("so virgula") << "," << 2 << nada;
    // A dot is only a thousands separator and needs exactly three digits after it, with one to
    // three before the first. So 1.500 reads as 1500, while 1.5 is refused instead of being taken
    // as 15 or one and a half.
    QTest::newRow("ponto decimal ingles") << "1.5" << 2 << nada;
    QTest::newRow("grupo curto") << "12.34,5" << 2 << nada;
    QTest::newRow("grupo longo") << "1.2345" << 0 << nada;
    QTest::newRow("primeiro grupo longo") << "1234.567" << 0 << nada;
    QTest::newRow("ponto no inicio") << ".123" << 0 << nada;
    QTest::newRow("pontos seguidos") << "1..000" << 0 << nada;
    QTest::newRow("duas virgulas") << "1,2,3" << 2 << nada;
    QTest::newRow("ponto nos decimais") << "1,234.5" << 2 << nada;
    QTest::newRow("letras") << "abc" << 2 << nada;
    QTest::newRow("espaco no meio") << "1 234" << 0 << nada;
    QTest::newRow("expoente") << "1e3" << 0 << nada;
    QTest::newRow("dois sinais") << "--1" << 0 << nada;
    QTest::newRow("estouro") << "922337203685477,5808" << 4 << nada;
    QTest::newRow("estouro grande") << "99999999999999999999999999999999999999999" << 0 << nada;
}

void TestText::leNumero()
{
    QFETCH(QString, texto);
    QFETCH(int, escala);
    QFETCH(std::optional<qint64>, esperado);
    const std::optional<qint64> lido = vek::text::leNumero(texto, escala);
    // QCOMPARE leaves the function on failure, so *lido below is reached only when both optionals
    // hold a value.
    QCOMPARE(lido.has_value(), esperado.has_value());
    if (esperado)
        QCOMPARE(*lido, *esperado);
}

void TestText::formataDataHora_data()
{
    QTest::addColumn<QDateTime>("momento");
    QTest::addColumn<QString>("esperado");
    const QDate dia(2023, 3, 5);
    // The time is omitted only at exact midnight. One millisecond later it appears, even though
    // the printed time is still 00:00:00.
    QTest::newRow("meia-noite exata") << QDateTime(dia, QTime(0, 0)) << "05/03/2023";
    QTest::newRow("um milissegundo depois") << QDateTime(dia, QTime(0, 0, 0, 1)) << "05/03/2023 00:00:00";
    QTest::newRow("tarde") << QDateTime(dia, QTime(14, 7, 9)) << "05/03/2023 14:07:09";
    // Milliseconds are cut, not rounded; rounding 23:59:59.999 would carry into the next day and
    // year.
    QTest::newRow("fim do dia") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))
                                << "31/12/1999 23:59:59";
    QTest::newRow("invalido") << QDateTime() << QString();
}

void TestText::formataDataHora()
{
    QFETCH(QDateTime, momento);
    QFETCH(QString, esperado);
    QCOMPARE(vek::text::formataDataHora(momento), esperado);
    // The invalid row has no date or time to compare. For the others, the first ten characters of
    // the expected text are the dd/mm/yyyy part, which formataData must produce alone.
    if (momento.isValid()) {
        QCOMPARE(formataData(momento.date()), esperado.left(10));
        QCOMPARE(formataHora(momento.time()), momento.time().toString(u"hh:mm:ss"));
    }
}

void TestText::leData_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QDate>("esperado");
    // An invalid QDate is the sign of refusal. Day and month may have one digit, but the two-digit
    // year is refused, and 31/02 is not rolled over into March.
    QTest::newRow("completa") << "05/03/2023" << QDate(2023, 3, 5);
    QTest::newRow("digitos unicos") << "5/3/2023" << QDate(2023, 3, 5);
    QTest::newRow("brancos") << " 31/12/1999 " << QDate(1999, 12, 31);
    QTest::newRow("bissexto") << "29/02/2024" << QDate(2024, 2, 29);
    QTest::newRow("dia inexistente") << "31/02/2023" << QDate();
    QTest::newRow("mes 13") << "01/13/2023" << QDate();
    QTest::newRow("ano com dois digitos") << "05/03/23" << QDate();
    QTest::newRow("hifens") << "05-03-2023" << QDate();
    QTest::newRow("ordem americana") << "2023/03/05" << QDate();
    QTest::newRow("vazia") << "" << QDate();
    QTest::newRow("letras") << "aa/bb/cccc" << QDate();
    QTest::newRow("sinal") << "+5/03/2023" << QDate();
}

void TestText::leData()
{
    QFETCH(QString, texto);
    QFETCH(QDate, esperado);
    QCOMPARE(vek::text::leData(texto), esperado);
}

// Runs the tests without creating a QCoreApplication, so the code under test cannot depend on one.
// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(TestText)
#include "test_text.moc"
