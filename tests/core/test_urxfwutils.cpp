/*
 * Tests the TURXUtils helpers: the row checksum, CPF and CNPJ digits, folders and the volume
 * serial, the status popup, modal forms and the program's identity. The checksum tests share one
 * model row whose canonical text and SHA-1 are fixed constants; they alter one thing in a fresh
 * copy and compare with the constant. The database test stores the same values in two tables with
 * opposite column order and expects the same hash from both. Tests that touch global state, such
 * as the popup or the current configuration, put it back before they end.
 */
#include "ProgramaTeste.h"
#include "core/URXFWUtils.h"
#include "platform/dialogs/MensagemStatus.h"
#include "log/ConfigApp.h"
#include "log/Log.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/PastaPrograma.h"
#include <QApplication>
#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vek;
using db::Coluna;
using db::Tipo;
using db::Valor;

// QTest::addColumn and QFETCH carry these types through QVariant, which needs the declarations.
// They have to stand at global scope and before the first use.
Q_DECLARE_METATYPE(vek::db::Tipo)
Q_DECLARE_METATYPE(vek::db::Valor)

namespace {

Coluna col(const QString &nome, Tipo tipo) { return Coluna{nome, nome, QStringLiteral("T"), tipo, 0, 0, true}; }

// SHA-1 of literal bytes, hex upper case: the golden values below do not go
// through the program's own codec.
QString sha1(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper());
}

// A row with one field of each kind the checksum meets, in no particular
// order. Its canonical text is kCanonico.
TURXLinha linhaModelo()
{
    // colunas and valores are parallel lists: entry i of one describes entry i of the other. The
    // add helper appends to both so that they cannot drift apart.
    TURXLinha l;
    const auto add = [&](const QString &nome, Tipo tipo, const Valor &v) {
        l.colunas.append(col(nome, tipo));
        l.valores.append(v);
    };
    // The outer blanks are there to be trimmed; the canonical text holds just the name.
    add("NOME", Tipo::VarChar, QStringLiteral("  José da Conceição  "));
    add("URXCRC", Tipo::VarChar, QStringLiteral("QUALQUER"));
    add("COD", Tipo::Integer, 42);
    add("VALOR", Tipo::Numeric, db::Decimal{123456, 4});
    // A null integer adds empty text, not "0".
    add("COD_EMITENTE", Tipo::Integer, Valor());
    add("UF", Tipo::Char, QStringLiteral("QK"));
    // A timestamp adds its time alone, here 140709; the date part is left out.
    add("DATAHORA", Tipo::Timestamp, QDateTime(QDate(2023, 3, 5), QTime(14, 7, 9)));
    add("DATA_EMISSAO", Tipo::Date, QDate(2023, 3, 5));
    // Floating values are written with two decimals and no separator: 1000.0 gives 100000 and -0.5
    // below gives -050.
    add("PESO", Tipo::Double, 1000.0);
    add("DESCONTO", Tipo::Float, -0.5);
    add("OBS", Tipo::BlobTexto, QStringLiteral("observação longa"));
    add("ATIVO", Tipo::Boolean, true);
    add("HORA", Tipo::Time, QTime(8, 5, 3));
    return l;
}

// ATIVO COD COD_EMITENTE DATA_EMISSAO DATAHORA DESCONTO HORA NOME OBS PESO
// (UF URXCRC VALOR add nothing).
const QByteArray kCanonico = "42" "" "05032023" "140709" "-050" "080503" "Jos\xE9 da Concei\xE7\xE3o" "100000";
// SHA-1 of kCanonico's bytes. The accented letters there are single Latin-1 bytes (\xE9, \xE7,
// \xE3); hashing the UTF-8 form would give another value. The text has no separators or field
// names, so any change to trimming, order or number format breaks the match.
const QString kGolden = QStringLiteral("3D27192FF1396BE195D229FE8CD8392C1C7562EF");

// Exact, case-sensitive search. It returns -1 when the name is absent, and callers index with the
// result unchecked, so they must ask for a field the row has.
int indiceDe(const TURXLinha &l, const QString &nome)
{
    for (int i = 0; i < l.colunas.size(); ++i)
        if (l.colunas[i].nome == nome)
            return i;
    return -1;
}

// A dataset reduced to a name, an open flag and one row. Reading the row while closed throws,
// which lets the tests tell apart validation, which reports the closed dataset in a dialog, and
// calculation, which lets the exception through.
class RegistroTeste : public TURXRegistro {
public:
    RegistroTeste(bool aberto, TURXLinha linha) : m_aberto(aberto), m_linha(std::move(linha)) {}
    QString NomeComponente() const override { return QStringLiteral("cdsEmitente"); }
    bool Aberto() const override { return m_aberto; }
    TURXLinha LinhaAtual() const override
    {
        if (!m_aberto)
            throw std::runtime_error("cdsEmitente: Cannot perform this operation on a closed dataset");
        return m_linha;
    }

private:
    bool m_aberto;
    TURXLinha m_linha;
};

// Closes itself so that a modal call can return without a user. vivos counts the living instances
// and shows whether the caller destroyed the dialog.
class DialogoQueSeFecha : public QDialog {
public:
    static inline int vivos = 0;
    DialogoQueSeFecha()
    {
        ++vivos;
        // The zero timer fires once an event loop runs, that is, inside exec(). Calling reject()
        // directly here would come before exec() and not end it.
        QTimer::singleShot(0, this, &QDialog::reject);
    }
    ~DialogoQueSeFecha() override { --vivos; }
};

// Has the fields of the model row plus QTD, a NUMERIC without decimals that must still be treated
// as numeric. URXCRC has room for exactly the 40 hex digits of a SHA-1.
const QString kCriaTabela = QStringLiteral(
    "CREATE TABLE T_URX (COD INTEGER, COD_EMITENTE INTEGER, NOME VARCHAR(60), UF CHAR(2), "
    "VALOR NUMERIC(15,4), QTD NUMERIC(9,0), DATA_EMISSAO DATE, DATAHORA TIMESTAMP, PESO DOUBLE PRECISION, "
    "DESCONTO FLOAT, HORA TIME, OBS BLOB SUB_TYPE 1, ATIVO BOOLEAN, URXCRC VARCHAR(40))");
// The same columns in another order.
const QString kCriaTabelaInvertida = QStringLiteral(
    "CREATE TABLE T_URX2 (URXCRC VARCHAR(40), ATIVO BOOLEAN, OBS BLOB SUB_TYPE 1, HORA TIME, DESCONTO FLOAT, "
    "PESO DOUBLE PRECISION, DATAHORA TIMESTAMP, DATA_EMISSAO DATE, QTD NUMERIC(9,0), VALOR NUMERIC(15,4), "
    "UF CHAR(2), NOME VARCHAR(60), COD_EMITENTE INTEGER, COD INTEGER)");

// Writes the values of linhaModelo, plus QTD, and leaves URXCRC null. Both places are compared
// with kGolden, so a value that counts in the checksum has to be changed in both. The table name
// goes in through arg() because an SQL parameter cannot stand for an identifier.
void insereModelo(db::Transacao &t, const QString &tabela)
{
    db::Consulta ins(t, QStringLiteral("INSERT INTO %1 (COD, COD_EMITENTE, NOME, UF, VALOR, QTD, DATA_EMISSAO, "
                                       "DATAHORA, PESO, DESCONTO, HORA, OBS, ATIVO) VALUES (:COD, NULL, :NOME, "
                                       ":UF, :VALOR, :QTD, :DATA, :DATAHORA, :PESO, :DESCONTO, :HORA, :OBS, :ATIVO)")
                            .arg(tabela));
    ins.define("COD", 42)
        .define("NOME", QStringLiteral("  José da Conceição  "))
        .define("UF", QStringLiteral("QK"))
        .define("VALOR", db::Decimal{123456, 4})
        .define("QTD", 7)
        .define("DATA", QDate(2023, 3, 5))
        .define("DATAHORA", QDateTime(QDate(2023, 3, 5), QTime(14, 7, 9)))
        .define("PESO", 1000.0)
        .define("DESCONTO", -0.5)
        .define("HORA", QTime(8, 5, 3))
        .define("OBS", QStringLiteral("observação longa"))
        .define("ATIVO", true);
    ins.executa();
}

// Returns the first row of the query. An empty result throws, so a test cannot go on to hash a row
// that was never read.
TURXLinha leLinha(db::Transacao &t, const QString &sql)
{
    db::Consulta q(t, sql);
    q.executa();
    if (!q.proxima())
        throw std::runtime_error("sem linha");
    return TURXLinha::daConsulta(q);
}

} // namespace

class TestURXFWUtils : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // ---- Row checksum -------------------------------------------------------

    void checksumDaLinhaModelo()
    {
        const TURXLinha l = linhaModelo();
        // Text, constant and checksum are compared in turn, so a failure tells whether the
        // canonical text or the hashing went wrong.
        QCOMPARE(TURXUtils::TextoCanonicoURXCRC(l).toLatin1(), kCanonico);
        QCOMPARE(sha1(kCanonico), kGolden);
        QCOMPARE(TURXUtils::CalculaURXCRC(l), kGolden);
    }

    void formaCanonica_data()
    {
        QTest::addColumn<Tipo>("tipo");
        QTest::addColumn<Valor>("valor");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("varchar aparado") << Tipo::VarChar << Valor(QStringLiteral(" \t abc \r\n")) << "abc";
        // Blanks, tabs and line ends are trimmed, but U+00A0 stays. QString::trimmed() would strip
        // it as well and change the checksum of such rows.
        QTest::newRow("varchar com espaço rígido") << Tipo::VarChar << Valor(QStringLiteral("\u00A0a\u00A0")) << "\u00A0a\u00A0";
        QTest::newRow("varchar nulo") << Tipo::VarChar << Valor() << "";
        QTest::newRow("smallint") << Tipo::SmallInt << Valor(-7) << "-7";
        QTest::newRow("integer nulo") << Tipo::Integer << Valor() << "";
        // This is 2^53 + 1, the first whole number a double cannot hold; a detour through double
        // would end in 992.
        QTest::newRow("bigint") << Tipo::BigInt << Valor(qint64(9007199254740993)) << "9007199254740993";
        QTest::newRow("double 1000") << Tipo::Double << Valor(1000.0) << "100000";
        QTest::newRow("double 2500,75") << Tipo::Double << Valor(2500.75) << "250075";
        QTest::newRow("double -0,5") << Tipo::Double << Valor(-0.5) << "-050";
        // Null and 0.0 give the same text here, unlike integers, where null is empty and zero is
        // "0".
        QTest::newRow("double nulo") << Tipo::Double << Valor() << "000";
        QTest::newRow("double milhar") << Tipo::Double << Valor(1234567.891) << "123456789";
        // Rounding follows the stored binary value: 2.675 is held slightly below itself and gives
        // 2.67, while 0.005 in the next row is held slightly above and gives 0.01.
        QTest::newRow("double 2,675 binário abaixo") << Tipo::Double << Valor(2.675) << "267";
        QTest::newRow("double 0,005 binário acima") << Tipo::Double << Valor(0.005) << "001";
        // 9.996 rounds to 10.00, so the carry adds a digit.
        QTest::newRow("double 9,995 vai a 10") << Tipo::Double << Valor(9.996) << "1000";
        // Rounds to zero, and the minus sign must go with it: "000", not "-000".
        QTest::newRow("double negativo a zero") << Tipo::Double << Valor(-0.001) << "000";
        // Widened to double, 1.1f is about 1.10000002; two decimals hide the difference.
        QTest::newRow("float 1,1") << Tipo::Float << Valor(double(1.1f)) << "110";
        QTest::newRow("date") << Tipo::Date << Valor(QDate(2023, 3, 5)) << "05032023";
        // A null date is not empty text: it is written as 30/12/1899 and cannot be told from a
        // real field with that date.
        QTest::newRow("date nula") << Tipo::Date << Valor() << "30121899";
        // Milliseconds are cut, not rounded: 23:05:03.999 stays at second 03.
        QTest::newRow("time") << Tipo::Time << Valor(QTime(23, 5, 3, 999)) << "230503";
        QTest::newRow("time nula") << Tipo::Time << Valor() << "000000";
        QTest::newRow("timestamp só a hora") << Tipo::Timestamp << Valor(QDateTime(QDate(1999, 12, 31), QTime(0, 0, 1))) << "000001";
        QTest::newRow("timestamp nulo") << Tipo::Timestamp << Valor() << "000000";
        // CHAR, NUMERIC and BOOLEAN add nothing even when filled, so the checksum cannot notice a
        // change in them.
        QTest::newRow("char") << Tipo::Char << Valor(QStringLiteral("QK")) << "";
        QTest::newRow("numeric") << Tipo::Numeric << Valor(db::Decimal{123456, 4}) << "";
        QTest::newRow("boolean") << Tipo::Boolean << Valor(true) << "";
    }
    void formaCanonica()
    {
        QFETCH(Tipo, tipo);
        QFETCH(Valor, valor);
        QFETCH(QString, esperado);
        QCOMPARE(TURXUtils::FormaCanonica(col("X", tipo), valor), esperado);
    }

    // The order is underscore, other symbols, digits, letters, with case ignored. It differs from
    // ASCII, where the underscore follows the capitals: DATA_EMISSAO and DATAHORA part at the
    // fifth character, and the underscore wins over H. That puts 05032023 before 140709 in
    // kCanonico.
    void ordemDosCampos_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sinal");
        QTest::newRow("prefixo primeiro") << "COD" << "COD_EMITENTE" << -1;
        QTest::newRow("_ antes de letra") << "DATA_EMISSAO" << "DATAHORA" << -1;
        QTest::newRow("_ antes de dígito") << "A_1" << "A1" << -1;
        QTest::newRow("dígito antes de letra") << "NF1" << "NFA" << -1;
        QTest::newRow("_ antes de outro símbolo") << "X_" << "X$" << -1;
        QTest::newRow("símbolo antes de dígito") << "X$" << "X0" << -1;
        QTest::newRow("sem caixa") << "nome" << "NOME" << 0;
        QTest::newRow("letra maior") << "NOMEB" << "nomea" << 1;
    }
    void ordemDosCampos()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sinal);
        const int r = TURXUtils::ComparaNomesCampos(a, b);
        // The size of the result has no meaning, so it is reduced to -1, 0 or 1. Swapping the
        // names must flip the sign, which a sort relies on.
        QCOMPARE((r > 0) - (r < 0), sinal);
        const int inverso = TURXUtils::ComparaNomesCampos(b, a);
        QCOMPARE((inverso > 0) - (inverso < 0), -sinal);
    }

    // What the checksum ignores and what it does not.
    void oQueMudaOChecksum_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<Valor>("novo");
        QTest::addColumn<bool>("muda");
        QTest::newRow("numeric") << "VALOR" << Valor(db::Decimal{999999, 4}) << false;
        QTest::newRow("char") << "UF" << Valor(QStringLiteral("ZZ")) << false;
        QTest::newRow("boolean") << "ATIVO" << Valor(false) << false;
        QTest::newRow("blob") << "OBS" << Valor(QStringLiteral("outra")) << false;
        // The field that stores the checksum has to stay out of it, or saving the result would
        // make it invalid at once.
        QTest::newRow("urxcrc") << "URXCRC" << Valor(QStringLiteral("OUTRO")) << false;
        // Another day but the same 14:07:09, and just the time counts.
        QTest::newRow("data do timestamp") << "DATAHORA" << Valor(QDateTime(QDate(2001, 1, 1), QTime(14, 7, 9))) << false;
        QTest::newRow("brancos do varchar") << "NOME" << Valor(QStringLiteral("José da Conceição")) << false;
        QTest::newRow("hora do timestamp") << "DATAHORA" << Valor(QDateTime(QDate(2023, 3, 5), QTime(14, 7, 10))) << true;
        QTest::newRow("varchar") << "NOME" << Valor(QStringLiteral("Jose da Conceicao")) << true;
        // Null gives "" and zero gives "0", so the text grows by one character.
        QTest::newRow("integer nulo para zero") << "COD_EMITENTE" << Valor(0) << true;
        QTest::newRow("date") << "DATA_EMISSAO" << Valor(QDate(2023, 3, 6)) << true;
        // One hundredth is the smallest step that shows: 100000 becomes 100001.
        QTest::newRow("double") << "PESO" << Valor(1000.01) << true;
    }
    void oQueMudaOChecksum()
    {
        QFETCH(QString, campo);
        QFETCH(Valor, novo);
        QFETCH(bool, muda);
        TURXLinha l = linhaModelo();
        l.valores[indiceDe(l, campo)] = novo;
        QCOMPARE(TURXUtils::CalculaURXCRC(l) != kGolden, muda);
    }

    void ordemDasColunasNaoImportaNomeSim()
    {
        TURXLinha l = linhaModelo();
        TURXLinha invertida;
        // Walks backwards through both lists together, so each value stays with its column while
        // the order is reversed.
        for (int i = l.colunas.size() - 1; i >= 0; --i) {
            invertida.colunas.append(l.colunas[i]);
            invertida.valores.append(l.valores[i]);
        }
        QCOMPARE(TURXUtils::CalculaURXCRC(invertida), kGolden);
        // COD renamed XCOD: "42" moves after NOME.
        l.colunas[indiceDe(l, "COD")].nome = QStringLiteral("XCOD");
        // The name is not part of the text; it acts through the field's position. As XCOD the
        // field sorts last, so "42" leaves the front and follows the 100000 of PESO.
        QVERIFY(TURXUtils::CalculaURXCRC(l) != kGolden);
    }

    void campoCalculadoFicaDeFora()
    {
        TURXLinha l = linhaModelo();
        l.colunas.append(col("ZCALC", Tipo::VarChar));
        l.valores.append(Valor(QStringLiteral("calculado")));
        // With calculados still empty the new field counts as an ordinary one and its text changes
        // the hash.
        QVERIFY(TURXUtils::CalculaURXCRC(l) != kGolden);
        // Filled after the column was appended, so that the flags have one entry per column and
        // last() is ZCALC.
        l.calculados = QList<bool>(l.colunas.size(), false);
        l.calculados.last() = true;
        QCOMPARE(TURXUtils::CalculaURXCRC(l), kGolden);
    }

    void linhaSoDeCamposIgnorados()
    {
        TURXLinha l;
        l.colunas = {col("URXCRC", Tipo::VarChar), col("UF", Tipo::Char)};
        l.valores = {Valor(QStringLiteral("x")), Valor(QStringLiteral("QK"))};
        // SHA-1 of empty input. A row with nothing to add still gets a checksum rather than an
        // empty string or an error.
        QCOMPARE(TURXUtils::CalculaURXCRC(l), QStringLiteral("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"));
    }

    void validaURXCRC()
    {
        TURXLinha l = linhaModelo();
        const int i = indiceDe(l, "URXCRC");
        l.valores[i] = Valor(kGolden);
        QVERIFY(TURXUtils::ValidaURXCRC(l));
        // The stored text is compared with case: the same digest in lower case is refused.
        l.valores[i] = Valor(kGolden.toLower());
        QVERIFY(!TURXUtils::ValidaURXCRC(l));
        l.valores[i] = Valor(kGolden);
        // The stored checksum stays as it was while COD goes from 42 to 43, so the two no longer
        // agree.
        l.valores[indiceDe(l, "COD")] = Valor(43);
        QVERIFY(!TURXUtils::ValidaURXCRC(l));

        TURXLinha semCampo = linhaModelo();
        // i was found in l, but holds here because linhaModelo builds the same column order each
        // time. The column and its value are removed together to keep the lists aligned.
        semCampo.colunas.removeAt(i);
        semCampo.valores.removeAt(i);
        // A row without the URXCRC field is a caller's mistake and throws; false is kept for a
        // checksum that does not match.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TURXUtils::ValidaURXCRC(semCampo));
    }

    void validaURXCRCDeDatasetFechado()
    {
        dialogs::DialogosRoteirizados roteiro;
        TURXLinha l = linhaModelo();
        l.valores[indiceDe(l, "URXCRC")] = Valor(kGolden);
        QVERIFY(TURXUtils::ValidaURXCRC(RegistroTeste(true, l)));
        QVERIFY(roteiro.mostradas().isEmpty());

        // On a closed dataset the answer is false plus one error dialog naming the component, not
        // an exception.
        QVERIFY(!TURXUtils::ValidaURXCRC(RegistroTeste(false, l)));
        QCOMPARE(roteiro.mostradas().size(), 1);
        QCOMPARE(roteiro.mostradas().first().texto, QStringLiteral("Dataset cdsEmitente fechado."));
        QCOMPARE(roteiro.mostradas().first().tipo, dialogs::Tipo::Erro);
        QCOMPARE(roteiro.mostradas().first().botoes, dialogs::Botoes(dialogs::Ok));
        // Calculating on a closed dataset raises what the dataset raises.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, TURXUtils::CalculaURXCRC(RegistroTeste(false, l)));
    }

    // The field types come from the database's metadata: a real table with
    // each column type, written and read back through the database layer.
    void checksumDeLinhaDoBanco()
    {
        ProgramaTeste p;
        auto con = db::Conexao::abre({p.banco()});
        {
            // The tables are created and committed in a transaction of their own, which ends with
            // this block, before the one that inserts rows begins.
            auto t = con->iniciaTransacao();
            con->executaDireto(kCriaTabela, *t);
            con->executaDireto(kCriaTabelaInvertida, *t);
            t->commit();
        }
        auto t = con->iniciaTransacao();
        insereModelo(*t, "T_URX");
        insereModelo(*t, "T_URX2");
        const TURXLinha l = leLinha(*t, "SELECT * FROM T_URX");
        // CHAR has to be told from VARCHAR by the metadata: taken for VARCHAR, "QK" would enter
        // the text.
        QCOMPARE(l.colunas[indiceDe(l, "UF")].tipo, Tipo::Char);
        // Likewise QTD has no decimals but must not be read as an integer, or its 7 would be
        // added.
        QCOMPARE(l.colunas[indiceDe(l, "QTD")].tipo, Tipo::Numeric);
        QCOMPARE(TURXUtils::TextoCanonicoURXCRC(l).toLatin1(), kCanonico);
        QCOMPARE(TURXUtils::CalculaURXCRC(l), kGolden);
        // SELECT * follows the table's column order, so this row arrives reversed and must hash
        // the same.
        QCOMPARE(TURXUtils::CalculaURXCRC(leLinha(*t, "SELECT * FROM T_URX2")), kGolden);

        // Stored, then edited outside the program.
        db::Consulta grava(*t, "UPDATE T_URX SET URXCRC = :C");
        // No WHERE is needed: the table holds the one row inserted above.
        grava.define("C", TURXUtils::CalculaURXCRC(l)).executa();
        QVERIFY(TURXUtils::ValidaURXCRC(leLinha(*t, "SELECT * FROM T_URX")));
        // Touches ignored content alone: two NUMERIC fields, a CHAR and the date of a timestamp
        // whose time is kept. The row therefore still validates; the change of NOME below does not
        // pass.
        con->executaDireto("UPDATE T_URX SET VALOR = 1, QTD = 8, UF = 'ZZ', DATAHORA = '2001-01-01 14:07:09'", *t);
        QVERIFY(TURXUtils::ValidaURXCRC(leLinha(*t, "SELECT * FROM T_URX")));
        con->executaDireto("UPDATE T_URX SET NOME = 'Outro'", *t);
        QVERIFY(!TURXUtils::ValidaURXCRC(leLinha(*t, "SELECT * FROM T_URX")));
        t->rollback();
    }

    // ---- Taxpayer numbers and digits -----------------------------------------

    void validaCPF_data()
    {
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<bool>("valido");
        // First digit: weights 10 down to 2 over 529982247 add up to 295, remainder 9 by 11, and
        // 11 - 9 = 2. Second: weights 11 down to 2 over 5299822472 give 347, remainder 6, and 11 -
        // 6 = 5.
        QTest::newRow("válido") << "52998224725" << true;
        QTest::newRow("segundo dígito errado") << "52998224726" << false;
        QTest::newRow("primeiro dígito errado") << "52998224715" << false;
        // The arithmetic accepts this number: the sums are 54 and 65, both with remainder 10,
        // which gives 1 twice. It takes a separate rule on repeated digits to refuse it.
        QTest::newRow("iguais") << "11111111111" << false;
        // The mask is not stripped here; a formatted number has to be reduced to digits before the
        // call.
        QTest::newRow("com máscara") << "529.982.247-25" << false;
        QTest::newRow("curto") << "5299822472" << false;
        QTest::newRow("letra") << "5299822472X" << false;
        QTest::newRow("vazio") << "" << false;
    }
    void validaCPF()
    {
        QFETCH(QString, cpf);
        QFETCH(bool, valido);
        QCOMPARE(TURXUtils::ValidaCPF(cpf), valido);
    }

    void validaCNPJ_data()
    {
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<bool>("valido");
        QTest::newRow("válido") << "11222333000181" << true;
        // The right 13th digit is 8. With 0 in its place the last sum is 104, remainder 5, digit
        // 6, so the 14th fits the wrong number. Checking the last digit alone would accept it.
        QTest::newRow("13o errado, 14o coerente com ele") << "11222333000106" << false;
        QTest::newRow("14o errado") << "11222333000182" << false;
        QTest::newRow("iguais") << "00000000000000" << false;
        QTest::newRow("com máscara") << "11.222.333/0001-81" << false;
        QTest::newRow("curto") << "1122233300018" << false;
    }
    void validaCNPJ()
    {
        QFETCH(QString, cnpj);
        QFETCH(bool, valido);
        QCOMPARE(TURXUtils::ValidaCNPJ(cnpj), valido);
    }

    void verificaDVModulo11_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<int>("maiorPeso");
        QTest::addColumn<bool>("valido");
        // The last character is the check digit. The others are weighted from right to left,
        // starting at 2 and up to maiorPeso, then from 2 again. Here 112223330001 adds up to 102,
        // remainder 3, and 11 - 3 = 8.
        QTest::newRow("cnpj 13 dígitos") << "1122233300018" << 9 << true;
        QTest::newRow("cnpj 14 dígitos") << "11222333000181" << 9 << true;
        // 0*2 + 3*3 = 9 -> 11 - 9 = 2.
        QTest::newRow("resto 9") << "302" << 9 << true;
        // 5*2 + 0*3 = 10 -> remainder 10 -> 1.
        QTest::newRow("resto 10") << "051" << 9 << true;
        // 1*2 + 1*3 + 1*4 = 9 -> 2; with largest weight 3 the weights
        // start again: 1*2 + 1*3 + 1*2 = 7 -> 4.
        QTest::newRow("pesos até 9") << "1114" << 9 << false;
        QTest::newRow("pesos recomeçam") << "1114" << 3 << true;
        QTest::newRow("resto 0 dá 0") << "0000" << 9 << true;
        // 6*2 = 12 -> remainder 1 -> 0.
        QTest::newRow("resto 1 dá 0") << "60" << 9 << true;
        // 11 - 1 = 10 does not fit one digit; remainders 0 and 1 both give 0, so no other digit is
        // accepted.
        QTest::newRow("resto 1 não dá 10") << "61" << 9 << false;
        // With nothing before the check digit the sum is 0 and the expected digit 0. An empty
        // string, two rows below, is false rather than an error.
        QTest::newRow("um caractere soma nada") << "0" << 9 << true;
        QTest::newRow("um caractere não zero") << "5" << 9 << false;
        QTest::newRow("vazio") << "" << 9 << false;
    }
    void verificaDVModulo11()
    {
        QFETCH(QString, numero);
        QFETCH(int, maiorPeso);
        QFETCH(bool, valido);
        QCOMPARE(TURXUtils::VerificaDVModulo11(numero, maiorPeso), valido);
    }

    void verificaDVModulo11ComLetraFalha()
    {
        // A letter throws here, whereas ValidaCPF answers false for one; text that may hold
        // letters needs filtering before this call.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TURXUtils::VerificaDVModulo11("12A4", 9));
    }

    void caracteresIguaisESomenteNumeros()
    {
        // Empty text and a single character count as all equal, so a caller that needs a length
        // has to check it separately.
        QVERIFY(TURXUtils::CaracteresIguais(""));
        QVERIFY(TURXUtils::CaracteresIguais("x"));
        QVERIFY(TURXUtils::CaracteresIguais("777"));
        QVERIFY(!TURXUtils::CaracteresIguais("778"));
        // Just ASCII 0 to 9 are kept. The fraction and the Arabic-Indic three are numeric in
        // Unicode, and QChar::isDigit() would let the latter through.
        QCOMPARE(TURXUtils::SomenteNumeros("529.982.247-25 ½ ٣"), QStringLiteral("52998224725"));
    }

    // ---- Folders and the volume serial ---------------------------------------

    void numeroHDEhOIdDoSistemaDeArquivos()
    {
        ProgramaTeste p;
        const QString serial = TURXUtils::RetornaNumeroHD(p.pasta());
        QVERIFY(QRegularExpression("^[0-9A-F]{8}$").match(serial).hasMatch());
        // coreutils prints the id as the first word followed by the second.
        QProcess stat;
        stat.start("stat", {"-f", "-c", "%i", p.pasta()});
        QVERIFY(stat.waitForFinished());
        bool ok = false;
        // stat prints the id in hexadecimal without a prefix, hence base 16.
        const quint64 id = stat.readAllStandardOutput().trimmed().toULongLong(&ok, 16);
        QVERIFY(ok);
        // The serial is the upper half of the 64-bit id, padded to eight digits: an id of
        // 1a2b3c00000000 gives 001A2B3C.
        QCOMPARE(serial, QString::asprintf("%08X", quint32(id >> 32)));
        // A folder not created yet is on the same file system; and it is stable.
        QCOMPARE(TURXUtils::RetornaNumeroHD(p.pasta() + "/ainda/nao/existe"), serial);
        QCOMPARE(TURXUtils::RetornaNumeroHD(p.pasta()), serial);
    }

    void numeroHDDeCaminhoVazio()
    {
        dialogs::DialogosRoteirizados roteiro;
        // Failure is reported twice: an empty string for the caller and one dialog for the user.
        QCOMPARE(TURXUtils::RetornaNumeroHD(""), QString());
        QCOMPARE(roteiro.mostradas().size(), 1);
        QCOMPARE(roteiro.mostradas().first().titulo, QStringLiteral("Número HD"));
        QVERIFY(roteiro.mostradas().first().texto.startsWith(QStringLiteral("Não foi possível capturar HD ID\r\n")));
    }

    void diretorioTemp()
    {
        ProgramaTeste p;
        const QString temp = TURXUtils::RetornaDiretorioTemp();
        // The result ends in a slash, which lets callers append a file name directly, and the
        // folder exists once the call returns.
        QCOMPARE(temp, p.pasta() + "/Temp/");
        QVERIFY(QFileInfo(temp).isDir());
    }

    void limpaDiretorio()
    {
        ProgramaTeste p;
        QTemporaryDir fora;
        // Creates the parent folders first and returns whether the byte was written. An unnoticed
        // failure here would make the later checks for missing files pass for nothing.
        const auto cria = [](const QString &caminho) {
            QDir().mkpath(QFileInfo(caminho).path());
            QFile f(caminho);
            return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
        };
        const QString temp = TURXUtils::RetornaDiretorioTemp();
        QVERIFY(cria(temp + "a.txt"));
        QVERIFY(cria(temp + "b.xml"));
        QVERIFY(cria(temp + ".oculto"));
        QVERIFY(cria(temp + "sub/c.txt"));
        QVERIFY(cria(p.pasta() + "/raiz.txt"));
        QVERIFY(cria(fora.path() + "/alheio.txt"));
        // The link lies inside the program folder but leads out of it, so a comparison of path
        // text alone would not be enough to refuse it.
        QVERIFY(QFile::link(fora.path(), p.pasta() + "/atalho"));

        // Outside the program folder, the folder itself, a way up, a link out.
        TURXUtils::LimpaDiretorio(fora.path());
        TURXUtils::LimpaDiretorio(p.pasta());
        TURXUtils::LimpaDiretorio(temp + "..");
        TURXUtils::LimpaDiretorio(p.pasta() + "/atalho");
        // From Temp/sub the three steps up lead to Temp, the program folder and then its parent,
        // although the text begins with an allowed path.
        TURXUtils::LimpaDiretorio(temp + "sub/../../..");
        QVERIFY(QFile::exists(fora.path() + "/alheio.txt"));
        QVERIFY(QFile::exists(p.pasta() + "/raiz.txt"));
        QVERIFY(QFile::exists(temp + "a.txt"));

        TURXUtils::LimpaDiretorio("Temp"); // relative to the program folder
        QVERIFY(!QFile::exists(temp + "a.txt"));
        QVERIFY(!QFile::exists(temp + "b.xml"));
        // Cleaning removes visible files directly in the folder; hidden files and the contents of
        // subfolders stay.
        QVERIFY(QFile::exists(temp + ".oculto"));
        QVERIFY(QFile::exists(temp + "sub/c.txt"));
        QVERIFY(QFile::exists(p.pasta() + "/raiz.txt"));
    }

    // ---- Status popup and modal forms ------------------------------------------

    void mensagemStatus()
    {
        QVERIFY(!TfrmURXMensagem::instancia());
        const QString curto = QStringLiteral("Aguarde.");
        TURXUtils::MostraMensagemStatus(curto);
        TfrmURXMensagem *popup = TfrmURXMensagem::instancia();
        QVERIFY(popup);
        QVERIFY(popup->isVisible());
        QVERIFY(popup->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(popup->width(), TfrmURXMensagem::kLarguraMinima);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        auto *painel = popup->findChild<QLabel *>("pnlMostraStatus");
        QVERIFY(painel);
        QVERIFY(painel->font().bold());
        QCOMPARE(painel->text(), curto);
        // Shows that the minimum width was the deciding one: twice the text's width is still below
        // it.
        QVERIFY(2 * QFontMetrics(popup->font()).horizontalAdvance(curto) < TfrmURXMensagem::kLarguraMinima);

        // Same popup for the next text; a long text widens it to twice its
        // width in the window's own font.
        const QString longo = QString(25, u'W') + QStringLiteral(" Por favor aguarde.");
        TURXUtils::MostraMensagemStatus(longo);
        // Later texts reuse the popup, so the painel pointer taken above is still valid here.
        QCOMPARE(TfrmURXMensagem::instancia(), popup);
        QCOMPARE(painel->text(), longo);
        QCOMPARE(popup->width(), 2 * QFontMetrics(popup->font()).horizontalAdvance(longo));

        TURXUtils::MostraMensagemStatus(QString());
        QVERIFY(!TfrmURXMensagem::instancia());
        // Qt stacks override cursors. Two texts were shown and one closing call must leave none,
        // so the second text must not have pushed another cursor.
        QVERIFY(!QApplication::overrideCursor());
        TURXUtils::MostraMensagemStatus(QString()); // nothing left to close
        QVERIFY(!QApplication::overrideCursor());
    }

    void exibeFormModal()
    {
        // ExibeFormModal creates the form, runs it and returns its result code. The count below
        // must be back at zero, so the form is gone by the time the call returns.
        QCOMPARE(TURXUtils::ExibeFormModal<DialogoQueSeFecha>(), int(QDialog::Rejected));
        QCOMPARE(DialogoQueSeFecha::vivos, 0);
    }

    // ---- The log component's identity ------------------------------------------

    void identidadeDoSistema()
    {
        auto config = TConfigApp::criaPrincipal();
        // Receives a plain pointer while config remains the owner. It therefore has to be cleared
        // before config is destroyed at the end of this test.
        TURXUtils::SetConfigApp(config.get());
        QCOMPARE(log::atual(), config.get());
        QCOMPARE(TURXUtils::RetornaVersao(), QStringLiteral("1.04.01 - 04/09/2023"));
        QCOMPARE(TURXUtils::RetornaNomeSistema(), config->NomeSistema());
        QCOMPARE(TURXUtils::RetornaSiglaSistema(), config->SiglaSistema());
        QVERIFY(!TURXUtils::RetornaVersaoTeste());
        TURXUtils::SetConfigApp(nullptr);
        // Without a configuration the version is an empty string, not a failure.
        QCOMPARE(TURXUtils::RetornaVersao(), QString());
    }
};

// Creates a full QApplication, which the popup, the cursor checks and the modal dialog need.
QTEST_MAIN(TestURXFWUtils)
#include "test_urxfwutils.moc"
