/*
 * Checks the binary packet that holds a table: what is written must be read back the same, and
 * anything damaged or forged must end in ErroPacote. The first tests send values and tables
 * through serializa and desserializa and compare the row-by-row reader and writer with the whole
 * packet. The later ones cut, alter or forge bytes. Since a wrong CRC is enough for a refusal,
 * forged and mutated packets get a correct one, so that the checks on the fields themselves are
 * put to the test. Random data comes from fixed seeds.
 */
#include "platform/packet/Pacote.h"
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <QtEndian>

#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

using namespace vek;
using vek::packet::EscritorPacote;
using db::Valor;
using packet::ColunaPacote;
using packet::ErroPacote;
using packet::Pacote;

// Lets a Valor travel in a QVariant, which the data tables of Qt Test need. It has to stand
// outside any namespace and before the first use.
Q_DECLARE_METATYPE(vek::db::Valor)

namespace {

// Same kind and same content; doubles by their bits (NaN, -0.0), date-times
// by their time spec as well as their instant.
bool identicos(const Valor &a, const Valor &b)
{
    // With ==, NaN would differ from itself and -0.0 would equal 0.0. The bits tell both cases
    // correctly.
    if (a.ehReal() && b.ehReal())
        return std::bit_cast<quint64>(a.real()) == std::bit_cast<quint64>(b.real());
    // QDateTime's == compares instants only, so 01:00 at -03:00 would equal 04:00 UTC even if the
    // packet had lost the offset.
    if (a.ehDataHora() && b.ehDataHora()) {
        const QDateTime x = a.dataHora(), y = b.dataHora();
        return x.date() == y.date() && x.time() == y.time() && x.timeSpec() == y.timeSpec()
               && x.offsetFromUtc() == y.offsetFromUtc() && x.timeZone() == y.timeZone();
    }
    return a == b;
}

// The table most tests share: three rows with accents, a null beside an empty text, a trailing
// blank, line breaks and negative numbers. Several tests rely on its exact rows and columns, such
// as 123456789 at scale 4 read as 12345.6789.
Pacote exemplo()
{
    Pacote p;
    p.tabela = QStringLiteral("PRODUTOS");
    p.colunas = {
        {QStringLiteral("COD_PRODUTO"), db::Tipo::Integer, 4, 0, false},
        {QStringLiteral("DESC_PRODUTO"), db::Tipo::VarChar, 150, 0, false},
        {QStringLiteral("VLR_UNITARIO"), db::Tipo::Numeric, 8, 4, true},
        {QStringLiteral("SIGLA"), db::Tipo::Char, 3, 0, true},
    };
    p.linhas = {
        {Valor(qint64(1)), Valor("FEIJÃO CARIOCA ÇÁÉÍÓÚ"), Valor(db::Decimal{123456789, 4}), Valor("KG ")},
        {Valor(qint64(2)), Valor(""), Valor(), Valor()},
        {Valor(qint64(-3)), Valor("ÓLEO; \"SOJA\"\r\n"), Valor(db::Decimal{-1, 4}), Valor("UN")},
    };
    return p;
}


// CRC-32 (ISO-HDLC) as the trailer holds it.
quint32 crc32(const QByteArray &b)
{
    // Worked out here bit by bit, apart from the packet code, so the two have to agree on the
    // trailer. Starting from all ones makes leading zero bytes count.
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : b) {
        crc ^= quint8(ch);
        // Lowest bit first: each step shifts right and applies the reversed polynomial when the
        // bit shifted out was 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    // The final inversion is part of the standard. For empty input it turns the starting value
    // back into 0.
    return crc ^ 0xFFFFFFFFu;
}

// The body with a correct trailer (anyone can compute it: it has no key).
QByteArray comCrc(QByteArray corpo)
{
    char b[4];
    // The trailer is four bytes, lowest first, and covers everything before it, signature
    // included.
    qToLittleEndian<quint32>(crc32(corpo), b);
    corpo.append(b, 4);
    return corpo;
}

// A packet written field by field, so that any field can be hostile.
struct Bruto {
    // The bytes written so far, without the trailer. They start with the signature, and the
    // constructor adds version 1 and the table name "T", so a test goes on from the column count.
    QByteArray b{"VEKPCT\r\n"};
    Bruto() { i<quint16>(1); str(QStringLiteral("T")); }
    // Writes a number lowest byte first in exactly sizeof(T) bytes. Callers name T because a bare
    // literal would be an int and take four bytes whatever the field's width.
    template <class T>
    Bruto &i(T v)
    {
        char x[sizeof(T)];
        qToLittleEndian(v, x);
        b.append(x, sizeof(T));
        return *this;
    }
    Bruto &u8(quint8 v) { b.append(char(v)); return *this; }
    Bruto &str(const QString &s)
    {
        // The length counts UTF-16 units, not bytes: "T" is written as 1 in four bytes and then
        // two bytes for the letter.
        i<quint32>(quint32(s.size()));
        for (QChar c : s)
            i<quint16>(c.unicode());
        return *this;
    }
    // Writes only the count. Nothing ties it to the columns that follow, which is how a test makes
    // the two disagree; the same goes for linhas.
    Bruto &colunas(quint32 n) { return i<quint32>(n); }
    Bruto &coluna(quint8 tipo, qint32 tamanho = 8, qint32 escala = 0)
    {
        // Column layout: name, one byte for the kind, size, scale and one flag byte, here set to
        // 1. Each column gets the same name.
        return str(QStringLiteral("C")).u8(tipo).i<qint32>(tamanho).i<qint32>(escala).u8(1);
    }
    Bruto &linhas(quint32 n) { return i<quint32>(n); }
    // A value starts with a tag byte that tells its kind. 4 is a decimal, followed by the unscaled
    // number and its scale; 1 below is an integer.
    Bruto &decimal(qint64 v, qint32 escala) { return u8(4).i<qint64>(v).i<qint32>(escala); }
    Bruto &inteiro(qint64 v) { return u8(1).i<qint64>(v); }
    // The trailer goes on a copy at the very end, as it must cover every field.
    QByteArray pronto() const { return comCrc(b); }
};

// Every use of every value a read packet holds: none may end in a signal.
void usaValores(const Pacote &p)
{
    // The results don't matter, only that each conversion returns. Those outside the try block may
    // not throw at all.
    for (const auto &linha : p.linhas)
        for (const Valor &v : linha) {
            (void)v.texto();
            (void)v.real();
            (void)v.comoDecimal();
            (void)v.paraVariant();
            // Overflow is the one error allowed here: a packet may hold a number too large for an
            // integer or for the scale asked.
            try {
                (void)v.inteiro();
                (void)v.decimal(4);
                (void)v.decimal(0);
            } catch (const std::overflow_error &) {
            }
        }
}

} // namespace

class TestPacote : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by name: the one ending in _data fills a table, and the other runs
    // once for each of its rows.
    void valorVoltaIgual_data();
    void valorVoltaIgual();
    void tabelaVoltaIgual();
    void escritorLinhaALinhaIgual();
    void escritorReordenaIgual();
    void arquivoVoltaIgual();
    void tabelaVazia();
    void acessoPorNome();
    void pacoteTruncadoRecusado();
    void byteAlteradoRecusado();
    void outrosDadosRecusados_data();
    void outrosDadosRecusados();
    void linhaIncompletaNaoSeGrava();
    void arquivoAusente();
    void pacoteHostilRecusado_data();
    void pacoteHostilRecusado();
    void decimaisNosLimitesAceitos();
    void decimalSemSinal_data();
    void decimalSemSinal();
    void pacotesMutadosSoDaoErro();
};

void TestPacote::valorVoltaIgual_data()
{
    // One row for each kind of value and for the contents most easily lost on the way, such as
    // empty, zero, extreme or invalid ones.
    QTest::addColumn<Valor>("valor");
    QTest::newRow("nulo") << Valor();
    QTest::newRow("texto vazio") << Valor(QString());
    QTest::newRow("acentos") << Valor("AÇÃO ÀÉÎÕÜ ção ñ € “aspas” ‰");
    QTest::newRow("controles") << Valor(QString::fromUtf16(u"a\u0000b\tc\r\nd\u001f"));
    // Half of a surrogate pair has no valid UTF-8 form. It survives because the packet keeps the
    // UTF-16 units as they are.
    QTest::newRow("surrogate solto") << Valor(QString(QChar(0xD800)) + QStringLiteral("x"));
    // One character outside the basic plane, so it takes two UTF-16 units, and the length must
    // count both.
    QTest::newRow("emoji") << Valor(QString::fromUtf8("\xF0\x9F\x98\x80"));
    QTest::newRow("inteiro mínimo") << Valor(std::numeric_limits<qint64>::min());
    QTest::newRow("inteiro máximo") << Valor(std::numeric_limits<qint64>::max());
    QTest::newRow("zero") << Valor(qint64(0));
    QTest::newRow("verdadeiro") << Valor(true);
    QTest::newRow("falso") << Valor(false);
    QTest::newRow("dinheiro") << Valor(db::Decimal{12345678, 4});
    QTest::newRow("dinheiro negativo") << Valor(db::Decimal{-5, 4});
    // The scale must come back too: 0 at scale 4 is not to be reduced to a plain 0.
    QTest::newRow("dinheiro zero com escala") << Valor(db::Decimal{0, 4});
    QTest::newRow("decimal grande") << Valor(db::Decimal{std::numeric_limits<qint64>::max(), 18});
    QTest::newRow("real") << Valor(0.1);
    // Equal to 0.0 under ==, so only the comparison by bits in identicos can notice a lost sign.
    QTest::newRow("real negativo zero") << Valor(-0.0);
    QTest::newRow("real subnormal") << Valor(std::numeric_limits<double>::denorm_min());
    QTest::newRow("real infinito") << Valor(-std::numeric_limits<double>::infinity());
    QTest::newRow("real nan") << Valor(std::numeric_limits<double>::quiet_NaN());
    QTest::newRow("data") << Valor(QDate(2023, 9, 4));
    QTest::newRow("data antiga") << Valor(QDate(1899, 12, 30));
    QTest::newRow("data inválida") << Valor(QDate());
    QTest::newRow("hora") << Valor(QTime(23, 59, 59, 999));
    QTest::newRow("meia-noite") << Valor(QTime(0, 0));
    QTest::newRow("hora inválida") << Valor(QTime());
    QTest::newRow("data e hora local") << Valor(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 6, 789)));
    QTest::newRow("data e hora UTC") << Valor(QDateTime(QDate(2024, 2, 29), QTime(1, 2, 3), Qt::UTC));
    // An offset of -10800 seconds. Read back as UTC or local time, it would fail in identicos.
    QTest::newRow("data e hora deslocada")
        << Valor(QDateTime(QDate(2024, 2, 29), QTime(1, 2, 3), Qt::OffsetFromUTC, -3 * 3600));
    QTest::newRow("data e hora com fuso")
        << Valor(QDateTime(QDate(2024, 7, 1), QTime(8, 0), QTimeZone("America/Sao_Paulo")));
    // The length is given because the data starts with a zero byte, where a C string would end.
    QTest::newRow("binário") << Valor::binario(QByteArray("\x00\xff\x01zz", 5));
    QTest::newRow("binário vazio") << Valor::binario(QByteArray());
}

void TestPacote::valorVoltaIgual()
{
    QFETCH(Valor, valor);
    Pacote p;
    // The column stays VARCHAR for every kind of value. Each value carries its own tag, and it
    // must come back as that kind, not as text.
    p.colunas = {{QStringLiteral("V"), db::Tipo::VarChar, 10, 0, true}};
    p.linhas = {{valor}};
    const Pacote lido = Pacote::desserializa(p.serializa());
    QCOMPARE(lido.linhas.size(), 1);
    QVERIFY2(identicos(lido.linhas[0][0], valor), qPrintable(lido.linhas[0][0].texto()));
}

void TestPacote::tabelaVoltaIgual()
{
    const Pacote p = exemplo();
    const Pacote lido = Pacote::desserializa(p.serializa());
    QCOMPARE(lido.tabela, p.tabela);
    QCOMPARE(lido.colunas, p.colunas);
    QVERIFY(lido == p);
    // verifica goes through the packet and returns its number of rows.
    QCOMPARE(Pacote::verifica(p.serializa()), p.quantidade());
    // Row by row, and with only some columns asked for: the others null.
    vek::packet::LeitorPacote leitor(p.serializa());
    QCOMPARE(leitor.colunas(), p.colunas);
    // One flag per column. A column not asked for still takes its place in the row, but as a null,
    // so the indexes don't shift.
    QList<bool> quais(p.colunas.size(), false);
    quais[1] = true;
    QList<db::Valor> linha;
    int n = 0;
    while (leitor.proxima(linha, quais)) {
        QCOMPARE(linha.size(), p.colunas.size());
        for (int c = 0; c < linha.size(); ++c)
            QVERIFY(c == 1 ? identicos(linha[c], p.linhas[n][c]) : linha[c].ehNulo());
        ++n;
    }
    QCOMPARE(n, p.quantidade());
    // Null stays apart from the empty text.
    QVERIFY(lido.linhas[1][1].ehTexto());
    // Rows 1 and 2 of the columns checked here would look alike as text, since a null also reads
    // as an empty string.
    QVERIFY(lido.linhas[1][2].ehNulo());
}

// Written row by row, a table gives the very bytes of its whole packet.
void TestPacote::escritorLinhaALinhaIgual()
{
    // The second packet has columns but no rows. The row count stands before the rows in the
    // packet, while the writer only knows it at the end, so both cases show that it is filled in
    // correctly.
    for (const Pacote &p : {exemplo(), Pacote{QStringLiteral("VAZIA"), exemplo().colunas, {}}}) {
        EscritorPacote e(p.tabela, p.colunas);
        for (const auto &linha : p.linhas)
            e.linha(linha);
        QCOMPARE(e.linhas(), p.quantidade());
        QCOMPARE(e.termina(), p.serializa());
    }
    EscritorPacote curto(exemplo().tabela, exemplo().colunas);
    // One value for four columns: the row is refused as it is written, not later in termina.
    QVERIFY_THROWS_EXCEPTION(ErroPacote, curto.linha({Valor(1)}));
}

// Rows put in another order by the writer come out as the packet of the rows
// in that order, also for a table of several MiB (rows across the writer's
// blocks), for an order given over an earlier one and for rows written after
// it; an order that is not one of the rows written is refused.
void TestPacote::escritorReordenaIgual()
{
    const QList<ColunaPacote> colunas{{QStringLiteral("K"), db::Tipo::Integer, 4, 0, false},
                                      {QStringLiteral("T"), db::Tipo::VarChar, 400, 0, true}};
    // A fixed seed, so that a failure comes back on the next run.
    std::mt19937 gerador(7);
    QList<QList<Valor>> linhas;
    // About 10,700 of the 12,000 rows hold a text of 200 units on average, at two bytes each. That
    // gives some 4 million bytes, enough for the size check below.
    for (int i = 0; i < 12000; ++i)
        linhas.append({Valor(i), i % 9 == 0 ? Valor() : Valor(QString(int(gerador() % 400), QChar(u'a' + i % 26)))});
    std::vector<qint64> ordem(size_t(linhas.size()));
    // Fills in 0, 1, 2 and so on before the shuffle, so each row appears exactly once in the
    // order.
    std::iota(ordem.begin(), ordem.end(), 0);
    std::shuffle(ordem.begin(), ordem.end(), gerador);

    EscritorPacote e(QStringLiteral("T"), colunas);
    for (const auto &l : std::as_const(linhas))
        e.linha(l);
    // Entry k of the order is the index of the row that goes to place k, as the loop below builds
    // the expected packet.
    e.reordena(ordem);
    Pacote esperado{QStringLiteral("T"), colunas, {}};
    for (const qint64 i : ordem)
        esperado.linhas.append(linhas[int(i)]);
    const QByteArray bytes = e.termina();
    // Guards the test itself: if the rows became smaller, the table might no longer cross the
    // writer's blocks and the comparison would prove little.
    QVERIFY(bytes.size() > 3 * (1 << 20));
    QCOMPARE(bytes, esperado.serializa());

    // Reversed, then swapped over that, then one more row.
    EscritorPacote f(QStringLiteral("T"), colunas);
    for (int i = 0; i < 4; ++i)
        f.linha(linhas[i]);
    f.reordena({3, 2, 1, 0});
    // This order counts in the rows as they stand now, not as first written. The first call left
    // 3, 2, 1, 0; taking places 1, 0, 2, 3 of that gives 2, 3, 1, 0, and the next row goes last.
    f.reordena({1, 0, 2, 3});
    f.linha(linhas[4]);
    QCOMPARE(f.termina(), (Pacote{QStringLiteral("T"), colunas, {linhas[2], linhas[3], linhas[1], linhas[0], linhas[4]}}
                               .serializa()));

    EscritorPacote g(QStringLiteral("T"), colunas);
    g.linha(linhas[0]);
    g.linha(linhas[1]);
    // With two rows written, an order must hold 0 and 1 once each. The three calls try one that is
    // too short, one with a repeat and one with an index out of range.
    QVERIFY_THROWS_EXCEPTION(ErroPacote, g.reordena({0}));
    QVERIFY_THROWS_EXCEPTION(ErroPacote, g.reordena({1, 1}));
    QVERIFY_THROWS_EXCEPTION(ErroPacote, g.reordena({0, 2}));
}

void TestPacote::arquivoVoltaIgual()
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("Produtos.xml"));
    // The name ends in .xml, but the content is the same binary packet.
    exemplo().grava(arquivo);
    QVERIFY(Pacote::le(arquivo) == exemplo());
    // Written again over an existing file.
    Pacote menor = exemplo();
    // The second packet is shorter on purpose. Bytes left over from the old file would follow its
    // trailer, and the read would be refused.
    menor.linhas.removeLast();
    menor.grava(arquivo);
    QCOMPARE(Pacote::le(arquivo).quantidade(), 2);
}

void TestPacote::tabelaVazia()
{
    // No rows is a valid table, and its columns must survive. A packet with no name, columns or
    // rows is valid as well.
    Pacote semLinhas = exemplo();
    semLinhas.linhas.clear();
    QVERIFY(Pacote::desserializa(semLinhas.serializa()) == semLinhas);
    const Pacote nada;
    QVERIFY(Pacote::desserializa(nada.serializa()) == nada);
}

void TestPacote::acessoPorNome()
{
    const Pacote p = exemplo();
    // Column names are found whatever their case.
    QCOMPARE(p.indice(QStringLiteral("vlr_unitario")), 2);
    // indice answers -1 for an unknown name, while valor throws ErroPacote for it, as for a row
    // past the last one.
    QCOMPARE(p.indice(QStringLiteral("NAO_EXISTE")), -1);
    QCOMPARE(p.valor(0, QStringLiteral("VLR_UNITARIO")), Valor(db::Decimal{123456789, 4}));
    QCOMPARE(p.texto(0, QStringLiteral("VLR_UNITARIO")), QStringLiteral("12345.6789"));
    // This value is null in row 1, and a null reads as an empty text, not as an error.
    QCOMPARE(p.texto(1, QStringLiteral("VLR_UNITARIO")), QString());
    const auto r = p.registro(2);
    QCOMPARE(r.size(), 4);
    QCOMPARE(r.value(QStringLiteral("DESC_PRODUTO")), Valor("ÓLEO; \"SOJA\"\r\n"));
    QVERIFY(r.value(QStringLiteral("SIGLA")) == Valor("UN"));
    QVERIFY_THROWS_EXCEPTION(ErroPacote, p.valor(0, QStringLiteral("NAO_EXISTE")));
    QVERIFY_THROWS_EXCEPTION(ErroPacote, p.valor(3, QStringLiteral("COD_PRODUTO")));
}

void TestPacote::pacoteTruncadoRecusado()
{
    const QByteArray dados = exemplo().serializa();
    // Tries every shorter length from 0 bytes up to one less than the whole; the full packet is
    // valid and so left out.
    for (qsizetype n = 0; n < dados.size(); ++n)
    {
        QVERIFY_THROWS_EXCEPTION(ErroPacote, Pacote::desserializa(dados.left(n)));
        QVERIFY_THROWS_EXCEPTION(ErroPacote, Pacote::verifica(dados.left(n)));
    }
}

void TestPacote::byteAlteradoRecusado()
{
    const QByteArray dados = exemplo().serializa();
    for (qsizetype i = 0; i < dados.size(); ++i) {
        QByteArray alterado = dados;
        // Flipping one bit changes the byte for certain, and a CRC-32 detects any single-bit
        // error. The loop includes the four trailer bytes, where the body is intact but the stored
        // CRC no longer fits.
        alterado[i] = char(alterado[i] ^ 0x10);
        QVERIFY_THROWS_EXCEPTION(ErroPacote, Pacote::desserializa(alterado));
        QVERIFY_THROWS_EXCEPTION(ErroPacote, Pacote::verifica(alterado));
    }
}

void TestPacote::outrosDadosRecusados_data()
{
    QTest::addColumn<QByteArray>("dados");
    QTest::newRow("vazio") << QByteArray();
    QTest::newRow("xml") << QByteArray("<?xml version=\"1.0\"?><DATAPACKET/>");
    // A whole valid packet with one zero byte after it: nothing may follow the trailer.
    QByteArray sobra = exemplo().serializa();
    sobra.append('\0');
    QTest::newRow("byte a mais") << sobra;
}

void TestPacote::outrosDadosRecusados()
{
    QFETCH(QByteArray, dados);
    QVERIFY_THROWS_EXCEPTION(ErroPacote, Pacote::desserializa(dados));
    QVERIFY_THROWS_EXCEPTION(ErroPacote, Pacote::verifica(dados));
}

void TestPacote::linhaIncompletaNaoSeGrava()
{
    Pacote p = exemplo();
    // The second row now has three values for four columns. Writing it would make the reader take
    // the next row's first value as its fourth, so serializa refuses.
    p.linhas[1].removeLast();
    QVERIFY_THROWS_EXCEPTION(ErroPacote, p.serializa());
    Pacote semColunas;
    // Rows need columns. The empty packet in tabelaVazia passes only because it has neither.
    semColunas.linhas = {{}};
    QVERIFY_THROWS_EXCEPTION(ErroPacote, semColunas.serializa());
}

void TestPacote::arquivoAusente()
{
    QTemporaryDir dir;
    try {
        Pacote::le(dir.filePath(QStringLiteral("Emitente.xml")));
        QFAIL("no error");
    } catch (const ErroPacote &e) {
        // The message must name the file, so that the user can tell which one is missing.
        QVERIFY(e.mensagem().contains(QStringLiteral("Emitente.xml")));
    }
}


void TestPacote::pacoteHostilRecusado_data()
{
    // Each packet here has a correct CRC and one thing wrong in its fields, so a refusal has to
    // come from the check on that field. Scales from 0 to 18 are allowed; the first rows go past
    // both ends.
    QTest::addColumn<QByteArray>("dados");
    // scale of a decimal value
    for (qint32 escala : {64, 19, -30, -1, 1000000, std::numeric_limits<qint32>::min()})
        QTest::addRow("decimal de escala %d", escala) << Bruto().colunas(1).coluna(6, 8, 4).linhas(1).decimal(1, escala).pronto();
    // A column without a type puts no limit of its own on the value, so the scale must be refused
    // by the general rule.
    QTest::newRow("decimal de escala 64 em coluna sem tipo")
        << Bruto().colunas(1).coluna(0, 0, 0).linhas(1).decimal(-1, 64).pronto();
    QTest::newRow("decimal de escala 19 em texto") << Bruto().colunas(1).coluna(2, 10, 0).linhas(1).decimal(1, 19).pronto();
    // 0.01 in a column of scale 4 is refused, not converted to the column's scale.
    QTest::newRow("escala diferente da coluna") << Bruto().colunas(1).coluna(6, 8, 4).linhas(1).decimal(1, 2).pronto();
    // 15 at scale 1 is 1.5, which an integer column can't hold.
    QTest::newRow("decimal em coluna inteira") << Bruto().colunas(1).coluna(4, 4, 0).linhas(1).decimal(15, 1).pronto();
    // scale and size of a column
    QTest::newRow("NUMERIC de escala 19") << Bruto().colunas(1).coluna(6, 8, 19).linhas(0).pronto();
    QTest::newRow("NUMERIC de escala -30") << Bruto().colunas(1).coluna(6, 8, -30).linhas(0).pronto();
    QTest::newRow("escala em VARCHAR") << Bruto().colunas(1).coluna(2, 10, 4).linhas(0).pronto();
    QTest::newRow("tamanho negativo") << Bruto().colunas(1).coluna(2, -5, 0).linhas(0).pronto();
    // integers outside their kind
    QTest::newRow("SMALLINT estourado") << Bruto().colunas(1).coluna(3, 2).linhas(1).inteiro(40000).pronto();
    // 2147483648, one more than the largest INTEGER.
    QTest::newRow("INTEGER estourado") << Bruto().colunas(1).coluna(4, 4).linhas(1).inteiro(qint64(1) << 31).pronto();
    // At the column's scale 100 would be stored as 10^20, beyond the 9.2 * 10^18 or so that 64
    // bits hold.
    QTest::newRow("inteiro que o NUMERIC não escala")
        << Bruto().colunas(1).coluna(6, 8, 18).linhas(1).inteiro(100).pronto();
    // lengths
    QTest::newRow("texto de comprimento enorme")
        << Bruto().colunas(1).coluna(2, 10).linhas(1).u8(5).i<quint32>(0x7FFFFFFF).pronto();
    // Claims over four billion bytes with none behind it. Read as a signed number the length would
    // be -1, so a check for "too large" alone could miss it.
    QTest::newRow("binário de comprimento enorme")
        << Bruto().colunas(1).coluna(13, 8).linhas(1).u8(9).i<quint32>(0xFFFFFFFF).pronto();
    // Written by hand because Bruto always puts in a valid table name. The 14 bytes are the
    // signature, the version and a name length with no name after it.
    QTest::newRow("nome de tabela enorme") << comCrc(QByteArray("VEKPCT\r\n\x01\x00\xff\xff\xff\xff", 14));
    // counts
    QTest::newRow("colunas demais") << Bruto().colunas(0xFFFFFFFF).pronto();
    // Over four billion rows announced, with the data of just one.
    QTest::newRow("linhas demais") << Bruto().colunas(1).coluna(4, 4).linhas(0xFFFFFFFF).inteiro(1).pronto();
    // Rows without columns would take no bytes at all, so the data left could never show that the
    // count is wrong.
    QTest::newRow("linhas sem colunas") << Bruto().colunas(0).linhas(3).pronto();
    // Two columns but one value: the body ends in the middle of the row.
    QTest::newRow("linha a menos") << Bruto().colunas(2).coluna(4, 4).coluna(4, 4).linhas(1).inteiro(1).pronto();
    // kinds
    QTest::newRow("tipo de coluna 15") << Bruto().colunas(1).coluna(15).linhas(0).pronto();
    QTest::newRow("tipo de coluna 255") << Bruto().colunas(1).coluna(255).linhas(0).pronto();
    // The column has no type, so the unknown tag is the only thing left to refuse.
    QTest::newRow("etiqueta de valor 10") << Bruto().colunas(1).coluna(0).linhas(1).u8(10).pronto();
    // The first 2 is the tag of a logical value and the second its content, which may only be 0 or
    // 1.
    QTest::newRow("lógico 2") << Bruto().colunas(1).coluna(14, 1).linhas(1).u8(2).u8(2).pronto();
    // The tag is valid and the other fields are ordinary; only the byte for the kind of time zone
    // is unknown.
    QTest::newRow("fuso de tipo 4")
        << Bruto().colunas(1).coluna(11).linhas(1).u8(8).i<qint64>(2460000).i<qint32>(0).u8(4).i<qint32>(0).pronto();
    // A day has 86400000 milliseconds, so the last valid time is 86399999.
    QTest::newRow("hora além do dia") << Bruto().colunas(1).coluna(10, 4).linhas(1).u8(7).i<qint32>(86400000).pronto();
}

void TestPacote::pacoteHostilRecusado()
{
    QFETCH(QByteArray, dados);
    try {
        // The values are used only if the packet is wrongly accepted. An exception other than
        // ErroPacote isn't caught here and fails the test as well.
        usaValores(Pacote::desserializa(dados));
        QFAIL("pacote aceito");
    } catch (const ErroPacote &e) {
        QVERIFY(!e.mensagem().isEmpty());
    }
    // The restore's check before anything is touched refuses it as well.
    QVERIFY_THROWS_EXCEPTION(ErroPacote, Pacote::verifica(dados));
}

void TestPacote::decimaisNosLimitesAceitos()
{
    // The accepted side of the limits tried above: scale 18, both ends of the 64-bit range and the
    // smallest SMALLINT. It keeps the checks from becoming too strict.
    const QByteArray dados = Bruto()
                                 .colunas(3)
                                 .coluna(6, 8, 18)
                                 .coluna(6, 8, 0)
                                 .coluna(3, 2)
                                 .linhas(1)
                                 .decimal(std::numeric_limits<qint64>::min(), 18)
                                 .inteiro(std::numeric_limits<qint64>::max())
                                 .inteiro(-32768)
                                 .pronto();
    const Pacote p = Pacote::desserializa(dados);
    QCOMPARE(p.linhas[0][0].texto(), QStringLiteral("-9.223372036854775808"));
    // From 18 decimal places to 4 the value is rounded, not cut: -9.22337... becomes -9.2234.
    QCOMPARE(p.linhas[0][0].decimal(4), (db::Decimal{-92234, 4}));
    QCOMPARE(p.linhas[0][1].texto(), QStringLiteral("9223372036854775807"));
    QCOMPARE(p.linhas[0][2].inteiro(), -32768);
}

// Whatever a value holds, its arithmetic ends in a value or an overflow
// error, never a signal or a wrapped result.
void TestPacote::decimalSemSinal_data()
{
    // These values are built directly, without a packet, so they can have scales the reader would
    // refuse.
    QTest::addColumn<Valor>("valor");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<qint64>("inteiro"); // -1: overflow
    // 5 at scale 64 is a 5 in the 64th decimal place: 63 zeros come before it, and as an integer
    // it is 0.
    QTest::newRow("escala 64") << Valor(db::Decimal{5, 64}) << ("0." + QString(63, '0') + "5") << qint64(0);
    QTest::newRow("escala 19") << Valor(db::Decimal{std::numeric_limits<qint64>::max(), 19})
                               << "0.9223372036854775807" << qint64(1);
    // About -0.92, which rounds to a genuine -1. It is not the overflow mark, and so the test also
    // looks at the scale.
    QTest::newRow("escala 19 negativo") << Valor(db::Decimal{std::numeric_limits<qint64>::min(), 19})
                                        << "-0.9223372036854775808" << qint64(-1);
    // A negative scale adds zeros: 1 at scale -30 is 10^30. It can be written as text but doesn't
    // fit 64 bits.
    QTest::newRow("escala -30") << Valor(db::Decimal{1, -30}) << ("1" + QString(30, '0')) << qint64(-1);
    QTest::newRow("mínimo") << Valor(db::Decimal{std::numeric_limits<qint64>::min(), 0}) << "-9223372036854775808"
                            << std::numeric_limits<qint64>::min();
}

void TestPacote::decimalSemSinal()
{
    QFETCH(Valor, valor);
    QFETCH(QString, texto);
    QFETCH(qint64, inteiro);
    QCOMPARE(valor.texto(), texto);
    // -1 means overflow only together with a negative scale; otherwise it is the expected result.
    if (inteiro == -1 && valor.comoDecimal().escala < 0)
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, valor.inteiro());
    else
        QCOMPARE(valor.inteiro(), inteiro);
}

// Mutated packets with their CRC made right again: each one is read whole or
// refused with the packet error; what is read can be used. Bounded and
// seeded, so a failure repeats.
void TestPacote::pacotesMutadosSoDaoErro()
{
    Pacote todos;
    // One column for each of ten kinds, with a row of values and a row made mostly of nulls, so
    // that mutations can hit the reading of each kind.
    todos.colunas = {{"I", db::Tipo::Integer, 4, 0, true},   {"N", db::Tipo::Numeric, 8, 4, true},
                     {"S", db::Tipo::SmallInt, 2, 0, true},  {"T", db::Tipo::VarChar, 20, 0, true},
                     {"D", db::Tipo::Date, 4, 0, true},      {"H", db::Tipo::Time, 4, 0, true},
                     {"DH", db::Tipo::Timestamp, 8, 0, true}, {"B", db::Tipo::Blob, 8, 0, true},
                     {"L", db::Tipo::Boolean, 1, 0, true},   {"R", db::Tipo::Double, 8, 0, true}};
    todos.linhas = {{Valor(qint64(7)), Valor(db::Decimal{-123456, 4}), Valor(qint64(-2)), Valor("AÇÃO"),
                     Valor(QDate(2023, 9, 4)), Valor(QTime(10, 30)), Valor(QDateTime(QDate(2024, 1, 1), QTime(1, 2), Qt::UTC)),
                     Valor::binario("\x01\x02"), Valor(true), Valor(0.5)},
                    {Valor(), Valor(db::Decimal{1, 4}), Valor(), Valor(""), Valor(), Valor(), Valor(), Valor(),
                     Valor(false), Valor()}};
    const QList<QByteArray> bases{exemplo().serializa(), todos.serializa()};
    // Values that tend to reach edge cases once written over a field.
    const QList<qint64> notaveis{0, 1, -1, 18, 19, 64, -30, 127, 128, 255, 0x7FFF, 0x8000, 0x7FFFFFFF,
                                 qint64(0x80000000), std::numeric_limits<qint64>::max(),
                                 std::numeric_limits<qint64>::min()};
    std::mt19937 gerador(20231204);
    int lidos = 0, recusados = 0;
    for (int iteracao = 0; iteracao < 20000; ++iteracao) {
        const QByteArray &base = bases[iteracao % bases.size()];
        // Takes off the old four-byte trailer; comCrc adds a new one once the body has been
        // changed.
        QByteArray corpo = base.left(base.size() - 4);
        const int mutacoes = 1 + int(gerador() % 3);
        for (int m = 0; m < mutacoes; ++m) {
            // The body is never empty here, as cutting leaves at least 10 bytes, so the remainder
            // is always defined.
            const qsizetype pos = qsizetype(gerador() % quint32(corpo.size()));
            switch (gerador() % 4) {
            case 0: corpo[pos] = char(gerador()); break;
            case 1: corpo[pos] = char(corpo[pos] ^ (1 << (gerador() % 8))); break;
            case 2: {
                const qint64 v = notaveis[gerador() % notaveis.size()];
                // Four and eight bytes are the widths of the lengths, counts and numbers in the
                // packet. The low bytes come first, so -1 in four bytes becomes FF FF FF FF.
                const int largura = (gerador() % 2) ? 4 : 8;
                char b[8];
                qToLittleEndian(v, b);
                // Near the end of the body only the bytes that fit are written, so the length
                // stays the same.
                for (int k = 0; k < largura && pos + k < corpo.size(); ++k)
                    corpo[pos + k] = b[k];
                break;
            }
            default:
                // Cuts the body or inserts a byte, which shifts all fields after it. The first 10
                // bytes survive a cut, so the signature and version don't disappear with it.
                if (gerador() % 2)
                    corpo.truncate(std::max<qsizetype>(pos, 10));
                else
                    corpo.insert(pos, char(gerador()));
                break;
            }
        }
        // Only ErroPacote counts as a refusal. Any other exception, from the reading or from the
        // use of the values, leaves the loop and fails the test.
        try {
            usaValores(Pacote::desserializa(comCrc(corpo)));
            ++lidos;
        } catch (const ErroPacote &) {
            ++recusados;
        }
    }
    QCOMPARE(lidos + recusados, 20000);
    // At least one refusal is needed to show that the mutations reach the reader's checks.
    QVERIFY(recusados > 0);
}

QTEST_GUILESS_MAIN(TestPacote)
#include "test_pacote.moc"
