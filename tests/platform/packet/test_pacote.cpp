#include "platform/packet/Pacote.h"
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <bit>
#include <cmath>
#include <limits>

using namespace vek;
using db::Valor;
using packet::ColunaPacote;
using packet::ErroPacote;
using packet::Pacote;

Q_DECLARE_METATYPE(vek::db::Valor)

namespace {

// Same kind and same content; doubles by their bits (NaN, -0.0), date-times
// by their time spec as well as their instant.
bool identicos(const Valor &a, const Valor &b)
{
    if (a.ehReal() && b.ehReal())
        return std::bit_cast<quint64>(a.real()) == std::bit_cast<quint64>(b.real());
    if (a.ehDataHora() && b.ehDataHora()) {
        const QDateTime x = a.dataHora(), y = b.dataHora();
        return x.date() == y.date() && x.time() == y.time() && x.timeSpec() == y.timeSpec()
               && x.offsetFromUtc() == y.offsetFromUtc() && x.timeZone() == y.timeZone();
    }
    return a == b;
}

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

} // namespace

class TestPacote : public QObject {
    Q_OBJECT
private slots:
    void valorVoltaIgual_data();
    void valorVoltaIgual();
    void tabelaVoltaIgual();
    void arquivoVoltaIgual();
    void tabelaVazia();
    void acessoPorNome();
    void pacoteTruncadoRecusado();
    void byteAlteradoRecusado();
    void outrosDadosRecusados_data();
    void outrosDadosRecusados();
    void linhaIncompletaNaoSeGrava();
    void arquivoAusente();
};

void TestPacote::valorVoltaIgual_data()
{
    QTest::addColumn<Valor>("valor");
    QTest::newRow("nulo") << Valor();
    QTest::newRow("texto vazio") << Valor(QString());
    QTest::newRow("acentos") << Valor("AÇÃO ÀÉÎÕÜ ção ñ € “aspas” ‰");
    QTest::newRow("controles") << Valor(QString::fromUtf16(u"a\u0000b\tc\r\nd\u001f"));
    QTest::newRow("surrogate solto") << Valor(QString(QChar(0xD800)) + QStringLiteral("x"));
    QTest::newRow("emoji") << Valor(QString::fromUtf8("\xF0\x9F\x98\x80"));
    QTest::newRow("inteiro mínimo") << Valor(std::numeric_limits<qint64>::min());
    QTest::newRow("inteiro máximo") << Valor(std::numeric_limits<qint64>::max());
    QTest::newRow("zero") << Valor(qint64(0));
    QTest::newRow("verdadeiro") << Valor(true);
    QTest::newRow("falso") << Valor(false);
    QTest::newRow("dinheiro") << Valor(db::Decimal{12345678, 4});
    QTest::newRow("dinheiro negativo") << Valor(db::Decimal{-5, 4});
    QTest::newRow("dinheiro zero com escala") << Valor(db::Decimal{0, 4});
    QTest::newRow("decimal grande") << Valor(db::Decimal{std::numeric_limits<qint64>::max(), 18});
    QTest::newRow("real") << Valor(0.1);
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
    QTest::newRow("data e hora deslocada")
        << Valor(QDateTime(QDate(2024, 2, 29), QTime(1, 2, 3), Qt::OffsetFromUTC, -3 * 3600));
    QTest::newRow("data e hora com fuso")
        << Valor(QDateTime(QDate(2024, 7, 1), QTime(8, 0), QTimeZone("America/Sao_Paulo")));
    QTest::newRow("binário") << Valor::binario(QByteArray("\x00\xff\x01zz", 5));
    QTest::newRow("binário vazio") << Valor::binario(QByteArray());
}

void TestPacote::valorVoltaIgual()
{
    QFETCH(Valor, valor);
    Pacote p;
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
    // Null stays apart from the empty text.
    QVERIFY(lido.linhas[1][1].ehTexto());
    QVERIFY(lido.linhas[1][2].ehNulo());
}

void TestPacote::arquivoVoltaIgual()
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("Produtos.xml"));
    exemplo().grava(arquivo);
    QVERIFY(Pacote::le(arquivo) == exemplo());
    // Written again over an existing file.
    Pacote menor = exemplo();
    menor.linhas.removeLast();
    menor.grava(arquivo);
    QCOMPARE(Pacote::le(arquivo).quantidade(), 2);
}

void TestPacote::tabelaVazia()
{
    Pacote semLinhas = exemplo();
    semLinhas.linhas.clear();
    QVERIFY(Pacote::desserializa(semLinhas.serializa()) == semLinhas);
    const Pacote nada;
    QVERIFY(Pacote::desserializa(nada.serializa()) == nada);
}

void TestPacote::acessoPorNome()
{
    const Pacote p = exemplo();
    QCOMPARE(p.indice(QStringLiteral("vlr_unitario")), 2);
    QCOMPARE(p.indice(QStringLiteral("NAO_EXISTE")), -1);
    QCOMPARE(p.valor(0, QStringLiteral("VLR_UNITARIO")), Valor(db::Decimal{123456789, 4}));
    QCOMPARE(p.texto(0, QStringLiteral("VLR_UNITARIO")), QStringLiteral("12345.6789"));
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
    for (qsizetype n = 0; n < dados.size(); ++n)
        QVERIFY_THROWS_EXCEPTION(ErroPacote, Pacote::desserializa(dados.left(n)));
}

void TestPacote::byteAlteradoRecusado()
{
    const QByteArray dados = exemplo().serializa();
    for (qsizetype i = 0; i < dados.size(); ++i) {
        QByteArray alterado = dados;
        alterado[i] = char(alterado[i] ^ 0x10);
        QVERIFY_THROWS_EXCEPTION(ErroPacote, Pacote::desserializa(alterado));
    }
}

void TestPacote::outrosDadosRecusados_data()
{
    QTest::addColumn<QByteArray>("dados");
    QTest::newRow("vazio") << QByteArray();
    QTest::newRow("xml") << QByteArray("<?xml version=\"1.0\"?><DATAPACKET/>");
    QByteArray sobra = exemplo().serializa();
    sobra.append('\0');
    QTest::newRow("byte a mais") << sobra;
}

void TestPacote::outrosDadosRecusados()
{
    QFETCH(QByteArray, dados);
    QVERIFY_THROWS_EXCEPTION(ErroPacote, Pacote::desserializa(dados));
}

void TestPacote::linhaIncompletaNaoSeGrava()
{
    Pacote p = exemplo();
    p.linhas[1].removeLast();
    QVERIFY_THROWS_EXCEPTION(ErroPacote, p.serializa());
    Pacote semColunas;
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
        QVERIFY(e.mensagem().contains(QStringLiteral("Emitente.xml")));
    }
}

QTEST_GUILESS_MAIN(TestPacote)
#include "test_pacote.moc"
