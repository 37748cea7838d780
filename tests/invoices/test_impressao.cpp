// Printing of the invoice and of the DAE slip: the codes as tables (control
// code, DAE number, collection code and typed line), the texts of the boxes,
// and whole runs on a real database: pages of 20 and 21 items, the PDF copy
// with its name and document information, printed copies through a printer
// that writes PDF files, read back with pdftotext and with a bar code
// reader on the page images (pdftoppm, zbarimg).
#include "AmbienteNotas.h"
#include "FerramentasPdf.h"
#include "invoices/CodigosImpressao.h"
#include "invoices/VEKDataModuleRelatorios.h"
#include "invoices/ui/VEKVisualizacaoRelatorio.h"
#include "platform/report/Relatorio.h"

#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace vek::impressao;
using namespace testes;

namespace {

// With VEK_TEST_PDF set to a folder, each PDF a test produced is kept there
// under `nome`, for a person to look at.
void guarda(const QString &pdf, const QString &nome)
{
    // The variable is read on each call, so a plain run leaves nothing behind. It matters because
    // the tests write their PDFs into a QTemporaryDir, which deletes itself when the test function
    // ends.
    const QString pasta = qEnvironmentVariable("VEK_TEST_PDF");
    if (pasta.isEmpty())
        return;
    // None of the results below are checked: a folder that can't be written loses the kept copy
    // but doesn't fail the test that made the PDF.
    QDir().mkpath(pasta);
    // QFile::copy refuses to overwrite, so without this remove a second run would keep showing the
    // PDF of the first one.
    QFile::remove(QDir(pasta).filePath(nome));
    QFile::copy(pdf, QDir(pasta).filePath(nome));
}

// The preview window stands in for the ui: it records what it was given.
struct PreviaGravada {
    // Counts the calls, so a test can tell a preview shown once from one that was skipped or
    // repeated. The callback fills this struct by reference, so it must be declared in a scope
    // that outlives the run.
    int vezes = 0;
    int paginas = 0;
};

} // namespace

// Runs from pure functions to whole documents. The table tests pin the codes and box texts with
// literal results. The database tests then build a fresh AmbienteNotas, fill an invoice with
// notaCompleta, load it with CarregaNotaImpressao, choose the copy and the destination, and call
// ExecutaRelatorio. They check the result twice: as the parameters handed to the pages
// (ParametrosPaginas) and as the text or bar codes read back from the PDF. The literals of the two
// halves agree, so a changed code format shows up in both.
class TestImpressao : public QObject {
    Q_OBJECT

    // An issued invoice with every printed field filled, `itens` items.
    QString notaCompleta(AmbienteNotas &a, const QString &numero, int itens)
    {
        // The fixture inserts the invoice with its parties and items, and the updates below
        // overwrite just the printed columns. They are keyed by the returned SQ, so other invoices
        // in the same database stay as they were.
        const QString sq = a.d->nota({.codEmitente = a.emi, .numero = numero, .itens = itens});
        // Later tests depend on these exact values. HORA without its leading zero must print as
        // 09:30. Freight ICMS 25,00 plus 225,10 to collect gives the 250,10 of the DAE. The zero
        // amounts must print as "*****". The CR LF inside the additional data must become one
        // space. The DAE number is computed from the invoice number, so 000000123 stores
        // 9800000012336.
        a.d->executa(QStringLiteral(
                         "UPDATE NOTA_FISCAL SET HORA = '9:30', NUMERO_IMPRESSAO = 1, DATA_SAIDA_ENTRADA = '2023-09-04', "
                         "VLR_BASE_CALC_ICMS_OPER_PREST = 1000, VLR_ICMS_OPER_PREST = 170, VLR_TOTAL_PROD_PREST = 1184.56, "
                         "VLR_FRETE = 50, VLR_SEGURO = 0, VLR_OUTRAS_DESP_ACESSORIAIS = 0, VLR_TOTAL_IPI = 0, "
                         "VLR_TOTAL_VEK = 1234.56, VLR_ICMS_FRTE = 25, VLR_ICMS_RECOLHER = 225.10, NUMERO_DAE_ICMS = :DAE, "
                         "COD_MUNICIP_INI_TRANSP = 774, TRANSP_FRETE_POR_CONTA = 'REMETENTE', TRANSP_PLACA = 'ABC1D23', "
                         "TRANSP_RENAVAM = '12345678901', VOL_QUANT = 10, VOL_ESPECIE = 'CAIXA', VOL_MARCA = 'VK', "
                         "VOL_PESO_BRT = 120.5, VOL_PESO_LIQ = 118, INSC_EST_SUBST_TRIBUT = '', "
                         "DADOS_ADICS_COMPLEM = 'Mercadoria entregue no depósito.' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'Frete pago.' "
                         "WHERE SQ_NOTA_FISCAL = :SQ"),
                     {{"SQ", sq}, {"DAE", vek::impressao::numeroDAE(numero)}});
        // The sender has an IE, which the control code and the DAE slip then prefer over its CPF
        // or CNPJ. The one filled complement and the district are what turn the address into "RUA:
        // DAS FLORES 10 01 SALA 2 ," and the district box into "CENTRO - SEDE".
        a.d->executa(QStringLiteral("UPDATE NF_REMETENTE SET IE = '1234567890123', COD_TIPO_COMPLEMENTO1 = '01', "
                                    "DESC_COMPLEMENTO1 = 'SALA 2', DISTRITO = 'SEDE', FONE_FAX = '6533221100' WHERE SQ_NOTA_FISCAL = :SQ"),
                     {{"SQ", sq}});
        // The recipient gets a CPF and no IE, so that a DAE made out to it must fall back to the
        // CPF, with identification code 4.
        a.d->executa(QStringLiteral("UPDATE NF_DESTINATARIO SET CPF_CNPJ = '52998224725', IE = NULL WHERE SQ_NOTA_FISCAL = :SQ"),
                     {{"SQ", sq}});
        // The same figures go to all items of the invoice: 1234.5 x 1.2345 = 1523.99 after
        // rounding. The total is stored, not computed here. Rate code 2 is expected to print as
        // "12,0%".
        a.d->executa(QStringLiteral("UPDATE NF_ITENS_NOTA SET COD_ALIQ_ICMS_ITEM = 2, QUANTIDADE_ITEM = 1234.5, "
                                    "VLR_UNIT_ITEM = 1.2345, VLR_TOTAL_ITEM = 1523.99 WHERE SQ_NOTA_FISCAL = :SQ"),
                     {{"SQ", sq}});
        return sq;
    }

private slots:
    // Qt Test calls this once before the first test, so the database engine is ready by the time a
    // test builds its AmbienteNotas.
    void initTestCase() { preparaMotorTestes(); }

    // ---- codes ---------------------------------------------------------------

    void codigoControle_data()
    {
        // The expected codes break into 14, the identification padded to 14 digits, the date as
        // ddMMyyyy, the number in 9 digits, the print count in 2, the time as hhmm, a 9, the first
        // three digits of a product, and a check number. The product is (number + 45173) x count,
        // where 45173 is 2023-09-04 as a day count from 1899-12-30.
        QTest::addColumn<QString>("ie");
        QTest::addColumn<QString>("cpfCnpj");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<int>("impressao");
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QString>("esperado");
        // The 13-digit IE gets one leading zero. (123 + 45173) x 1 = 45296 gives 452. The check
        // number weighs the digits before it from right to left with 2 to 9, over and over: the
        // sum is 626, 626 mod 11 = 10, and 11 - 10 = 1, so the code ends in 4521.
        QTest::newRow("IE do remetente, 09:30") << "1234567890123" << "" << "000000123" << 1 << "09:30"
                                                << "14012345678901230409202300000012301093094521";
        // A CNPJ fills the 14 digits without padding, and 9:30 must enter the code as 0930. (1 +
        // 45173) x 2 = 90348 gives 903, and the weighted sum 567 leaves 6, so the check number is
        // 5.
        QTest::newRow("sem IE: o CNPJ, hora sem zero") << "" << "11444777000161" << "000000001" << 2 << "9:30"
                                                       << "14114447770001610409202300000000102093099035";
        // A CPF is padded with three zeros. The empty time takes the QTime passed in the data,
        // 10:30, so the code carries 1030. (42 + 45173) x 3 = 135645 gives 135.
        QTest::newRow("sem IE: o CPF, sem hora: agora") << "" << "52998224725" << "000000042" << 3 << ""
                                                        << "14000529982247250409202300000004203103091357";
        // With a print count of 0 the product is 0 and adds a single digit, so this code has 42
        // digits, not 44. The seconds of the time are dropped.
        QTest::newRow("hora com segundos, nunca impressa") << "123456789" << "" << "000000007" << 0 << "23:59:00"
                                                           << "140000012345678904092023000000007002359906";
        // The check number is 11 minus the remainder and is written whole: remainder 1 gives the
        // two digits 10, and the code grows to 45 digits. Code that relies on a length of 44
        // breaks on this row and the next.
        QTest::newRow("resto 1: verificador 10") << "1234567890123" << "" << "000000008" << 1 << "09:30"
                                                 << "140123456789012304092023000000008010930945110";
        QTest::newRow("resto 0: verificador 11") << "1234567890123" << "" << "000000005" << 1 << "09:30"
                                                 << "140123456789012304092023000000005010930945111";
        // An empty expected text tells the test body to check the print count and the length
        // instead of the whole code. The printed field keeps two digits, so 101 shows as 01.
        QTest::newRow("mais de 99 impressões: os dois últimos dígitos")
            << "1234567890123" << "" << "000000123" << 101 << "09:30"
            << QString(); // checked below against the count 1 with the product of 101
    }
    void codigoControle()
    {
        QFETCH(QString, ie);
        QFETCH(QString, cpfCnpj);
        QFETCH(QString, numero);
        QFETCH(int, impressao);
        QFETCH(QString, hora);
        QFETCH(QString, esperado);
        // The last two members are the date of today and the time now. Passing them in, instead of
        // reading the clock, is what makes literal results possible.
        const DadosControle d{ie, cpfCnpj, numero, impressao, hora, QDate(2023, 9, 4), QTime(10, 30)};
        // The namespace must be written out: inside the class, the slot of the same name hides the
        // function that the using directive brings in. The same holds for numeroDAE,
        // codigoBarrasDAE, blocoVia and responsavelDAE.
        const QString codigo = vek::impressao::codigoControle(d);
        if (esperado.isEmpty()) {
            // Offset 33 is 2 + 14 + 8 + 9, the digits of the fields before the print count. The
            // length of 44 holds here because (123 + 45173) x 101 = 4574896 still gives three
            // digits and the check number has one.
            QCOMPARE(codigo.mid(33, 2), QStringLiteral("01"));
            QCOMPARE(codigo.size(), 44);
        } else {
            QCOMPARE(codigo, esperado);
        }
    }

    void codigoControleRecusaTextos_data()
    {
        QTest::addColumn<QString>("ie");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("hora");
        // Each row has one bad field and is otherwise valid. An empty time isn't among them: it is
        // accepted and replaced by the time now, while an empty number is refused.
        QTest::newRow("IE com letras") << "12A45" << "000000001" << "09:30";
        QTest::newRow("sem IE nem CPF/CNPJ") << "" << "000000001" << "09:30";
        QTest::newRow("hora quebrada") << "123" << "000000001" << "xx:30";
        QTest::newRow("número vazio") << "123" << "" << "09:30";
    }
    void codigoControleRecusaTextos()
    {
        QFETCH(QString, ie);
        QFETCH(QString, numero);
        QFETCH(QString, hora);
        const DadosControle d{ie, QString(), numero, 1, hora, QDate(2023, 9, 4), QTime(10, 30)};
        // The exception type is part of the contract: ExecutaRelatorio is expected to turn a
        // sender IE that isn't numeric into a reported failure with nothing printed, as
        // falhasSaoInformadas checks.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, vek::impressao::codigoControle(d));
    }

    void numeroDAE_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("esperado");
        // The number is 98, the invoice number in 9 digits, and two check digits. The first is
        // modulo 10: digits from the right times 2, 1, 2 and so on, adding the digits of each
        // product. For 1 that is 2 + 8 + 9 = 19, so 1. The second weighs all 12 digits from the
        // right with 2 to 11, then 2 again: 2 + 3 + 16 + 27 = 48, 48 mod 11 = 4, and 11 - 4 = 7.
        QTest::newRow("1") << "000000001" << "9800000000117";
        QTest::newRow("123") << "000000123" << "9800000012336";
        QTest::newRow("o maior") << "999999999" << "9899999999922";
        // The two special cases of the second digit, where 11 minus the remainder would need two
        // digits: remainder 1 gives 0 and remainder 0 gives 1. For number 2 the sum is 67 = 6 x 11
        // + 1; for number 3 it is 66 = 6 x 11.
        QTest::newRow("resto 1 dá 0") << "000000002" << "9800000000290";
        QTest::newRow("resto 0 dá 1") << "000000003" << "9800000000371";
        // A short number is padded to 9 digits first, so 55 and 000000055 share one DAE number.
        QTest::newRow("sem zeros à esquerda") << "55" << "9800000005577";
    }
    void numeroDAE()
    {
        QFETCH(QString, numero);
        QFETCH(QString, esperado);
        QCOMPARE(vek::impressao::numeroDAE(numero), esperado);
    }

    void codigoBarrasDAE_data()
    {
        // The qint64 casts in the rows are needed: Qt Test checks the type of each value against
        // its column, and a plain int literal would stop the test.
        QTest::addColumn<qint64>("frete");    // ten-thousandths
        QTest::addColumn<qint64>("recolher");
        QTest::addColumn<QDate>("vencimento");
        QTest::addColumn<QString>("dae");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("linha");
        // 25,00 + 225,10 = 250,10 is written in cents as the 11 digits 00000025010, from offset 4.
        // The date follows as 230904 from offset 19 and the DAE number from offset 27. The fourth
        // digit checks the other 43 modulo 10: their sum is 96, so it is 4. The typed line cuts
        // the 44 digits into four groups of 11 and gives each its own modulo 10 digit; the first
        // group sums to 23, so 7.
        QTest::newRow("250,10 a pagar") << qint64(250000) << qint64(2251000) << QDate(2023, 9, 4) << "9800000012336"
                                        << "85640000002501002132309041298000000123360119"
                                        << "85640000002 7 50100213230 3 90412980000 2 00123360119 2";
        QTest::newRow("só a operação") << qint64(0) << qint64(12345600) << QDate(2024, 12, 31) << "9800000000117"
                                       << "85670000012345602132412311298000000001170119"
                                       << "85670000012 3 34560213241 6 23112980000 0 00001170119 0";
        // This row and the next three expect an empty code instead of a malformed one. This DAE
        // number has 12 digits where the code has room for 13.
        QTest::newRow("DAE curto: nada") << qint64(0) << qint64(10000) << QDate(2024, 1, 1) << "980000000011" << ""
                                         << "";
        // The sign is judged on the sum, -2,00 + 1,00 = -1,00.
        QTest::newRow("valor negativo: nada") << qint64(-20000) << qint64(10000) << QDate(2024, 1, 1) << "9800000000117"
                                              << "" << "";
        QTest::newRow("mais de 11 dígitos: nada") << qint64(0) << qint64(1000000000000000) << QDate(2024, 1, 1)
                                                  << "9800000000117" << "" << "";
        QTest::newRow("sem vencimento: nada") << qint64(0) << qint64(10000) << QDate() << "9800000000117" << "" << "";
    }
    void codigoBarrasDAE()
    {
        QFETCH(qint64, frete);
        QFETCH(qint64, recolher);
        QFETCH(QDate, vencimento);
        QFETCH(QString, dae);
        QFETCH(QString, codigo);
        QFETCH(QString, linha);
        const QString c = vek::impressao::codigoBarrasDAE(Money::deEscalado(frete), Money::deEscalado(recolher), vencimento, dae);
        QCOMPARE(c, codigo);
        // Runs for the refused rows too, so linhaDigitavel must give an empty line for an empty
        // code.
        QCOMPARE(linhaDigitavel(c), linha);
        if (!c.isEmpty()) {
            QCOMPARE(c.size(), 44);
            // Ties the code to the number printed on the slip, whatever the literal in the row
            // says.
            QCOMPARE(c.mid(27, 13), dae);
        }
    }

    // ---- box texts -----------------------------------------------------------------

    void textosDasCaixas()
    {
        // Money counts in ten-thousandths, so 12345600 is 1234.56. Digits past the cents aren't
        // printed: the next amount is 1234567890.1234 and shows ",12". Zero and negative amounts
        // both become "*****".
        QCOMPARE(formataValorImpressao(Money::deEscalado(12345600)), QStringLiteral("R$ 1.234,56"));
        QCOMPARE(formataValorImpressao(Money::deEscalado(12345678901234)), QStringLiteral("R$ 1.234.567.890,12"));
        QCOMPARE(formataValorImpressao(Money()), QStringLiteral("*****"));
        QCOMPARE(formataValorImpressao(Money::deInteiro(-5)), QStringLiteral("*****"));
        QCOMPARE(formataValorDAE(Money::deEscalado(2501000)), QStringLiteral("R$ 250,10"));

        QCOMPARE(horaImpressa(QStringLiteral("9:30")), QStringLiteral("09:30"));
        QCOMPARE(horaImpressa(QStringLiteral("09:30:00")), QStringLiteral("09:30"));
        QCOMPARE(horaImpressa(QStringLiteral("0930")), QStringLiteral("09:30"));
        QCOMPARE(horaImpressa(QString()), QString());

        // Each filled complement adds a space, its text and " ,", so the result ends in a comma.
        // Null and blank entries leave no trace, not even their separator.
        QCOMPARE(enderecoParte(QStringLiteral("RUA: DAS FLORES 10"), {QStringLiteral("01 SALA 2"), QString(), QStringLiteral("  "),
                                                                       QStringLiteral("02 FUNDOS"), QString(), QString()}),
                 QStringLiteral("RUA: DAS FLORES 10 01 SALA 2 , 02 FUNDOS ,"));
        QCOMPARE(enderecoParte(QStringLiteral("RUA: A 1"), QStringList(6)), QStringLiteral("RUA: A 1"));
        QCOMPARE(bairroDistrito(QStringLiteral("CENTRO"), QStringLiteral(" ")), QStringLiteral("CENTRO"));
        QCOMPARE(bairroDistrito(QStringLiteral("CENTRO"), QStringLiteral("SEDE")), QStringLiteral("CENTRO - SEDE"));
        // A line break becomes one space and a period closes the text. The double spaces are part
        // of the expected layout. A text that already ends in a period therefore prints with two,
        // as viaImpressaComCodigoDeControle expects.
        QCOMPARE(dadosAdicionais(QStringLiteral("123"), QStringLiteral("LA-9"), QStringLiteral("Linha 1\r\nLinha 2")),
                 QStringLiteral("GTA: 123. Licença Ambiental:  LA-9.  Linha 1 Linha 2."));
        QCOMPARE(dadosAdicionais(QString(), QString(), QStringLiteral("  ")), QString());

        // The first argument selects what identifies the emitter: 0 gives code and name, 2 the
        // masked IE, 4 the masked CNPJ. A value outside the known ones, such as 7, gives an empty
        // text.
        QCOMPARE(identificacaoEmitente(0, QStringLiteral("101"), QStringLiteral("AGF"), {}, {}), QStringLiteral("101 - AGF"));
        QCOMPARE(identificacaoEmitente(2, {}, {}, QStringLiteral("1234567890123"), {}), QStringLiteral("123.456.789.0123"));
        QCOMPARE(identificacaoEmitente(4, {}, {}, {}, QStringLiteral("11222333000181")), QStringLiteral("11.222.333/0001-81"));
        QCOMPARE(identificacaoEmitente(7, QStringLiteral("1"), QStringLiteral("X"), {}, {}), QString());
        QCOMPARE(mascaraCpfCnpj(QStringLiteral("52998224725")), QStringLiteral("529.982.247-25"));
        QCOMPARE(mascaraCep(QStringLiteral("12345678")), QStringLiteral("12345-678"));
        QCOMPARE(mascaraNumeroNota(QStringLiteral("000000123")), QStringLiteral("000.000.123"));

        // The text is trimmed before it is looked up. A text with no code gives one space, not an
        // empty string.
        QCOMPARE(codigoFretePorConta(QStringLiteral(" DESTINATÁRIO ")), QStringLiteral("2"));
        QCOMPARE(codigoFretePorConta(QStringLiteral("TANGIDO")), QStringLiteral(" "));
        // Own transport shows the carrier's address even with "NÃO" in the second argument; a
        // third party needs "SIM", which says it is already hired.
        QVERIFY(mostraEnderecoTransportador(QStringLiteral("PRÓPRIO / OUTROS"), QStringLiteral("NÃO")));
        QVERIFY(mostraEnderecoTransportador(QStringLiteral("DE TERCEIROS"), QStringLiteral("SIM")));
        QVERIFY(!mostraEnderecoTransportador(QStringLiteral("DE TERCEIROS"), QStringLiteral("NÃO")));

        // A page holds 20 items and an invoice without items still has one page: 20 gives 1, 21
        // gives 2.
        QCOMPARE(totalPaginas(0), 1);
        QCOMPARE(totalPaginas(20), 1);
        QCOMPARE(totalPaginas(21), 2);
        QCOMPARE(totalPaginas(40), 2);
    }

    void blocoVia_data()
    {
        QTest::addColumn<int>("tipoVia");
        QTest::addColumn<QStringList>("esperado");
        // The order is number, two lines of text, notice and status. Types -1 and 0 aren't copies,
        // so they show "0" and a notice. The status passed in appears for -1 alone.
        QTest::newRow("PDF arquivado") << -1 << QStringList{"0", "", "", "NOTA FISCAL TRANSMITIDA", "Situação: TRANSMITIDA"};
        QTest::newRow("prévia") << 0 << QStringList{"0", "", "", "NÃO É DOCUMENTO FISCAL", ""};
        QTest::newRow("1ª via") << 1 << QStringList{"1ª VIA", "DESTINATÁRIO", "", "", ""};
        QTest::newRow("2ª via") << 2 << QStringList{"2ª VIA", "ACOMPANHA O", "TRANSPORTE", "", ""};
        QTest::newRow("3ª via") << 3 << QStringList{"3ª VIA", "FISCO", "DESTINO", "", ""};
    }
    void blocoVia()
    {
        QFETCH(int, tipoVia);
        QFETCH(QStringList, esperado);
        const BlocoVia b = vek::impressao::blocoVia(tipoVia, QStringLiteral("TRANSMITIDA"));
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the macro.
        QCOMPARE((QStringList{b.numVia, b.textoVia01, b.textoVia02, b.naoDocFiscal, b.statusNota}), esperado);
    }

    void responsavelDAE_data()
    {
        QTest::addColumn<QString>("natureza");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("esperado");
        // The nature of the operation is looked at before the type: this row is an exit and still
        // goes to the carrier. The enum travels as int, so it needs no metatype registration for
        // the data table.
        QTest::newRow("transporte: o transportador")
            << "PRESTAÇÃO DE SERVIÇO DE TRANSPORTE" << "SAÍDA" << int(ResponsavelDAE::Transportador);
        QTest::newRow("entrada: o destinatário") << "COMPRA" << "ENTRADA" << int(ResponsavelDAE::Destinatario);
        QTest::newRow("saída: o remetente") << "VENDA" << "SAÍDA" << int(ResponsavelDAE::Remetente);
        QTest::newRow("nenhum") << "VENDA" << "OUTRA" << int(ResponsavelDAE::Nenhum);
    }
    void responsavelDAE()
    {
        QFETCH(QString, natureza);
        QFETCH(QString, tipo);
        QFETCH(int, esperado);
        QCOMPARE(int(vek::impressao::responsavelDAE(natureza, tipo)), esperado);
        // These checks don't depend on the row. An IE wins over a CPF or CNPJ and gives code 1;
        // without it the length decides, 11 digits for a CPF (4) and 14 for a CNPJ (3). Another
        // length gives two empty texts.
        QCOMPARE(identificacaoDAE(QStringLiteral("1234567890123"), QStringLiteral("52998224725")),
                 qMakePair(QStringLiteral("1"), QStringLiteral("123.456.789.0123")));
        QCOMPARE(identificacaoDAE(QString(), QStringLiteral("52998224725")),
                 qMakePair(QStringLiteral("4"), QStringLiteral("529.982.247-25")));
        QCOMPARE(identificacaoDAE(QString(), QStringLiteral("11444777000161")),
                 qMakePair(QStringLiteral("3"), QStringLiteral("11.444.777/0001-61")));
        QCOMPARE(identificacaoDAE(QString(), QStringLiteral("123")), qMakePair(QString(), QString()));
    }

    // ---- runs on a database -------------------------------------------------------

    void paginasDe20e21Itens_data()
    {
        QTest::addColumn<int>("itens");
        QTest::addColumn<int>("paginas");
        QTest::newRow("20 itens: uma página") << 20 << 1;
        QTest::newRow("21 itens: duas páginas") << 21 << 2;
    }
    void paginasDe20e21Itens()
    {
        QFETCH(int, itens);
        QFETCH(int, paginas);
        AmbienteNotas a;
        // Declared after the fixture whose data module it points to, so it is destroyed first. The
        // other database tests keep the same order.
        TdmRelatorios r(&a.dm);
        notaCompleta(a, QStringLiteral("000000123"), itens);
        QVERIFY(r.CarregaNotaImpressao(QStringLiteral("000000123"), QStringLiteral("1")));
        QCOMPARE(r.cdsItensNotaFiscal.quantidade(), itens);
        QTemporaryDir pasta;
        // Type -1 selects the PDF copy, which goes to this folder as VEK_ plus the number. No
        // destination needs to be set for it.
        r.PastaArquivoPDF = pasta.path();
        r.TipoVia = -1;
        QVERIFY2(r.ExecutaRelatorio(QStringLiteral("rptNotaFiscal")), qPrintable(r.UltimoErro()));

        const QString pdf = QDir(pasta.path()).filePath(QStringLiteral("VEK_000000123.pdf"));
        QCOMPARE(r.ArquivoPDF(), pdf);
        guarda(pdf, QStringLiteral("nota-%1-itens.pdf").arg(itens));
        QCOMPARE(paginasPdf(pdf), paginas);
        // One set of parameters is kept for each page, which lets the test check a page before
        // looking at the rendered text.
        QCOMPARE(r.ParametrosPaginas().size(), paginas);
        // Totals only on the last page; "*****" in boxes 38 to 50 before it.
        for (int i = 0; i < paginas - 1; ++i)
            for (int k = 38; k <= 50; ++k)
                QCOMPARE(r.ParametrosPaginas()[i].value(QStringLiteral("CAMPO_%1").arg(k)), QStringLiteral("*****"));
        const auto &ultima = r.ParametrosPaginas().last();
        QCOMPARE(ultima.value("CAMPO_38"), QStringLiteral("R$ 1.000,00"));
        QCOMPARE(ultima.value("CAMPO_40"), QStringLiteral("*****"));
        QCOMPARE(ultima.value("CAMPO_44"), QStringLiteral("*****")); // no insurance
        QCOMPARE(ultima.value("CAMPO_47"), QStringLiteral("R$ 1.234,56"));
        QCOMPARE(ultima.value("CAMPO_48"), QStringLiteral("9800000012336"));
        QCOMPARE(ultima.value("CAMPO_49"), QStringLiteral("*****"));

        // The rendered text is checked as well as the parameters, because a value can be set
        // correctly and still not reach the paper. Item 20 on page one and 21 missing from it fix
        // the place of the break.
        const QString ultimaPagina = textoPdf(pdf, paginas);
        QVERIFY2(ultimaPagina.contains(QStringLiteral("R$ 1.234,56")), qPrintable(ultimaPagina));
        QVERIFY(ultimaPagina.contains(QStringLiteral("Página %1 / %1").arg(paginas)));
        QVERIFY(ultimaPagina.contains(QStringLiteral("PRODUTO %1 DE TESTE").arg(itens)));
        if (paginas > 1) {
            const QString primeira = textoPdf(pdf, 1);
            QVERIFY(!primeira.contains(QStringLiteral("R$ 1.234,56")));
            QVERIFY(primeira.contains(QStringLiteral("PRODUTO 20 DE TESTE")));
            QVERIFY(!primeira.contains(QStringLiteral("PRODUTO 21 DE TESTE")));
            QVERIFY(primeira.contains(QStringLiteral("Página 1 / 2")));
        }
    }

    void copiaPdfArquivada()
    {
        AmbienteNotas a;
        TdmRelatorios r(&a.dm);
        notaCompleta(a, QStringLiteral("000000123"), 3);
        // Without a WHERE this touches all invoices, which is fine here since the fresh database
        // holds one. It comes before the load, because the run prints the data that
        // CarregaNotaImpressao read.
        a.d->executa(QStringLiteral("UPDATE NOTA_FISCAL SET COD_STATUS = 5"));
        QVERIFY(r.CarregaNotaImpressao(QStringLiteral("000000123"), QStringLiteral("1")));
        QTemporaryDir pasta;
        r.PastaArquivoPDF = pasta.path();
        r.TipoVia = -1;
        QVERIFY2(r.ExecutaRelatorio(QStringLiteral("rptNotaFiscal")), qPrintable(r.UltimoErro()));
        const auto &p = r.ParametrosPaginas().first();
        QCOMPARE(p.value("NaoDocFiscal_01"), QStringLiteral("NOTA FISCAL TRANSMITIDA"));
        QCOMPARE(p.value("Status_Nota"), QStringLiteral("Situação: TRANSMITIDA"));
        QVERIFY(!p.contains("CAMPO_71")); // no control code on an archive copy

        guarda(r.ArquivoPDF(), QStringLiteral("nota-arquivada.pdf"));
        const QString info = roda(QStringLiteral("pdfinfo"), {r.ArquivoPDF()});
        // pdfinfo pads its labels with a varying number of spaces, hence the \s+ in the patterns.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Visualização Nota Fiscal"))), qPrintable(info));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+URXQK"))));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Producer:\\s+VEKOFFLINE"))));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Author:\\s+SECRETARIA"))));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Page size:.*\\(A4\\)"))));
        const QString texto = textoPdf(r.ArquivoPDF());
        QVERIFY(texto.contains(QStringLiteral("000.000.123")));
        QVERIFY(texto.contains(QStringLiteral("NOTA FISCAL TRANSMITIDA")));
        QVERIFY(texto.contains(QStringLiteral("Situação: TRANSMITIDA")));
        QVERIFY(codigosLidos(r.ArquivoPDF(), 1, 150).isEmpty()); // no bar code either
    }

    // A printed copy: the fields as the invoice shows them and the control
    // code, read back from the page with a bar code reader.
    void viaImpressaComCodigoDeControle()
    {
        AmbienteNotas a;
        TdmRelatorios r(&a.dm);
        QTemporaryDir pasta;
        // Stands in for a real printer and writes its output as PDF files. It is declared after
        // the folder and outlives the runs that use it, since the report holds it by pointer.
        vek::report::ImpressoraArquivo impressora(pasta.path());
        r.DefineSeletorImpressora(&impressora);
        notaCompleta(a, QStringLiteral("000000123"), 2);
        QVERIFY(r.CarregaNotaImpressao(QStringLiteral("000000123"), QStringLiteral("1")));
        r.DefineDestino(TdmRelatorios::Destino::Impressora);
        r.TipoVia = 1;
        QVERIFY2(r.ExecutaRelatorio(QStringLiteral("rptNotaFiscal")), qPrintable(r.UltimoErro()));
        QCOMPARE(impressora.arquivos().size(), 1);

        const auto &p = r.ParametrosPaginas().first();
        QCOMPARE(p.value("NUM_VIA"), QStringLiteral("1ª VIA"));
        QCOMPARE(p.value("CAMPO_09"), QStringLiteral("09:30"));
        // These boxes show the stored values after the formatting that textosDasCaixas checks
        // alone: the CNPJ, IE and CPF masks, the complement with its trailing comma, and the
        // district joined to the neighbourhood.
        QCOMPARE(p.value("CAMPO_11"), QStringLiteral("11.444.777/0001-61"));
        QCOMPARE(p.value("CAMPO_12"), QStringLiteral("RUA: DAS FLORES 10 01 SALA 2 ,"));
        QCOMPARE(p.value("CAMPO_13"), QStringLiteral("CENTRO - SEDE"));
        QCOMPARE(p.value("CAMPO_19"), QStringLiteral("123.456.789.0123"));
        QCOMPARE(p.value("CAMPO_21"), QStringLiteral("529.982.247-25"));
        QCOMPARE(p.value("CAMPO_54"), QStringLiteral("RUA: DAS FLORES 10")); // own transport: address shown
        QCOMPARE(p.value("CAMPO_61"), QStringLiteral("1"));
        QCOMPARE(p.value("CAMPO_62"), QStringLiteral("10,0000"));
        QCOMPARE(p.value("CAMPO_66"), QStringLiteral("120,5000"));
        QCOMPARE(p.value("MEMO"), QStringLiteral("Mercadoria entregue no depósito. Frete pago.."));
        const QString controle = p.value("CAMPO_71");
        // 14, the sender's IE, today (the fixture's clock), number, 1 print,
        // 0930, 9, (123 + 45173) x 1.
        QCOMPARE(controle, QStringLiteral("14012345678901230409202300000012301093094521"));

        const QString pdf = impressora.arquivos().first();
        guarda(pdf, QStringLiteral("nota-1a-via.pdf"));
        const QString texto = textoPdf(pdf);
        QVERIFY(texto.contains(QStringLiteral("000.000.123")));
        QVERIFY(texto.contains(QStringLiteral("1ª VIA")));
        QVERIFY(texto.contains(QStringLiteral("1.234,5000"))); // quantity of an item
        QVERIFY(texto.contains(QStringLiteral("1.523,99")));   // its total
        QVERIFY(texto.contains(QStringLiteral("12,0%")));      // its rate
        QVERIFY(!texto.contains(QStringLiteral("NÃO É DOCUMENTO FISCAL")));
        // Comparing with a list of one entry also proves that no second bar code is read on the
        // page, and that the bars carry exactly the text of CAMPO_71.
        QCOMPARE(codigosLidos(pdf, 1), QStringList{controle});

        // No exit time: box 09 stays empty and the code takes the time now
        // (10:30 on the fixture's clock). A third party not yet hired: no
        // carrier address.
        a.d->executa(QStringLiteral("UPDATE NOTA_FISCAL SET HORA = NULL, TRANSP_TIPO = 'DE TERCEIROS', "
                                    "TRANSP_JA_CONTRATADO = 'NÃO'"));
        // The loaded invoice isn't refreshed by the update, so it must be loaded again before the
        // next run.
        QVERIFY(r.CarregaNotaImpressao(QStringLiteral("000000123"), QStringLiteral("1")));
        QVERIFY(r.ExecutaRelatorio(QStringLiteral("rptNotaFiscal")));
        const auto &semHora = r.ParametrosPaginas().first();
        QCOMPARE(semHora.value("CAMPO_09"), QString());
        // Offset 35 is where the time starts: the 33 digits before the print count, plus its 2.
        QCOMPARE(semHora.value("CAMPO_71").mid(35, 4), QStringLiteral("1030"));
        QCOMPARE(semHora.value("CAMPO_54"), QString());
        QCOMPARE(semHora.value("CAMPO_55"), QString());
        // Hiding the address must not hide the carrier's name.
        QCOMPARE(semHora.value("TRANSP_NOME"), QStringLiteral("TRANSPORTADOR DE TESTE"));
    }

    void daeComCodigoDeBarras()
    {
        AmbienteNotas a;
        TdmRelatorios r(&a.dm);
        QTemporaryDir pasta;
        vek::report::ImpressoraArquivo impressora(pasta.path(), QStringLiteral("dae"));
        r.DefineSeletorImpressora(&impressora);
        notaCompleta(a, QStringLiteral("000000123"), 2);
        QVERIFY(r.CarregaNotaImpressao(QStringLiteral("000000123"), QStringLiteral("1")));
        // Neither copy type nor destination is set, so this also shows that the slip goes to the
        // printer by default.
        QVERIFY2(r.ExecutaRelatorio(QStringLiteral("rptDAE")), qPrintable(r.UltimoErro()));
        const auto &p = r.ParametrosPaginas().first();
        const QString codigo = QStringLiteral("85640000002501002132309041298000000123360119");
        // The literal is the one of the first row of codigoBarrasDAE, reached here from the
        // database: 25,00 freight ICMS plus 225,10 to collect, the fixture's date and the DAE
        // number of invoice 123.
        QCOMPARE(p.value("CAMPO_15"), codigo);
        QCOMPARE(p.value("CAMPO_14"), QStringLiteral("85640000002 7 50100213230 3 90412980000 2 00123360119 2"));
        QCOMPARE(p.value("CAMPO_00"), QStringLiteral("04/09/2023"));
        QCOMPARE(p.value("CAMPO_09"), QStringLiteral("04 a 04/09/2023"));
        QCOMPARE(p.value("CAMPO_11"), QStringLiteral("000000123"));
        QCOMPARE(p.value("CAMPO_12"), QStringLiteral("R$ 250,10"));
        QCOMPARE(p.value("Campo_13_1"), QStringLiteral("R$ 25,00"));
        QCOMPARE(p.value("Campo_13_2"), QStringLiteral("R$ 225,10"));
        QCOMPARE(p.value("CAMPO_18"), QStringLiteral("SÃO JOÃO DAS PALMEIRAS - QK"));
        // An exit: made out to the sender, by its IE.
        QCOMPARE(p.value("CAMPO_01"), QStringLiteral("REMETENTE DE TESTE"));
        QCOMPARE(p.value("CAMPO_03"), QStringLiteral("VILA VELMORA"));
        QCOMPARE(p.value("CAMPO_06"), QStringLiteral("1"));
        QCOMPARE(p.value("CAMPO_07"), QStringLiteral("123.456.789.0123"));
        QCOMPARE(p.value("CAMPO_08"), QStringLiteral("46"));

        const QString pdf = impressora.arquivos().value(0);
        guarda(pdf, QStringLiteral("dae.pdf"));
        QCOMPARE(paginasPdf(pdf), 1);
        QVERIFY(textoPdf(pdf).contains(QStringLiteral("85640000002 7 50100213230 3 90412980000 2 00123360119 2")));
        // The identification codes of the legend are never split from
        // their names at a line's end.
        QVERIFY2(textoPdf(pdf).contains(QRegularExpression(QStringLiteral("4[ \\x{00A0}][-\\x{2011}][ \\x{00A0}]CPF"))),
                 qPrintable(textoPdf(pdf)));
        QCOMPARE(codigosLidos(pdf, 1), QStringList{codigo});
        // Also at a coarse scan.
        QCOMPARE(codigosLidos(pdf, 1, 150), QStringList{codigo});

        // A DAE number that gives no 44-digit code: the slip without bar
        // code nor typed line.
        a.d->executa(QStringLiteral("UPDATE NOTA_FISCAL SET NUMERO_DAE_ICMS = '98123'"));
        // Unlike a control code that can't be made, which stops the invoice, a bar code that can't
        // be made still lets the slip print. The run must succeed and the two fields stay empty or
        // unset.
        QVERIFY(r.CarregaNotaImpressao(QStringLiteral("000000123"), QStringLiteral("1")));
        QVERIFY(r.ExecutaRelatorio(QStringLiteral("rptDAE")));
        QCOMPARE(r.ParametrosPaginas().first().value("CAMPO_15"), QString());
        QVERIFY(!r.ParametrosPaginas().first().contains("CAMPO_14"));
        QVERIFY(codigosLidos(impressora.arquivos().last(), 1, 150).isEmpty());

        // An entry is made out to the recipient, by its CPF.
        a.d->executa(QStringLiteral("UPDATE NOTA_FISCAL SET TIPO_NOTA = 'ENTRADA'"));
        QVERIFY(r.CarregaNotaImpressao(QStringLiteral("000000123"), QStringLiteral("1")));
        QVERIFY(r.ExecutaRelatorio(QStringLiteral("rptDAE")));
        QCOMPARE(r.ParametrosPaginas().first().value("CAMPO_01"), QStringLiteral("DESTINATÁRIO DE TESTE"));
        QCOMPARE(r.ParametrosPaginas().first().value("CAMPO_06"), QStringLiteral("4"));
        // A transport service to the carrier, by its CNPJ.
        a.d->executa(QStringLiteral("UPDATE NOTA_FISCAL SET NATUREZA_OPER = 'PRESTAÇÃO DE SERVIÇO DE TRANSPORTE'"));
        // The invoice is still an entry from the step before, so this shows that the nature of the
        // operation wins over the type here too.
        QVERIFY(r.CarregaNotaImpressao(QStringLiteral("000000123"), QStringLiteral("1")));
        QVERIFY(r.ExecutaRelatorio(QStringLiteral("rptDAE")));
        QCOMPARE(r.ParametrosPaginas().first().value("CAMPO_01"), QStringLiteral("TRANSPORTADOR DE TESTE"));
        QCOMPARE(r.ParametrosPaginas().first().value("CAMPO_06"), QStringLiteral("3"));
    }

    // A preview after a printed copy carries nothing of it: no copy number,
    // no control code, the notice instead.
    void previaDepoisDeViaImpressa()
    {
        AmbienteNotas a;
        TdmRelatorios r(&a.dm);
        QTemporaryDir pasta;
        vek::report::ImpressoraArquivo impressora(pasta.path());
        r.DefineSeletorImpressora(&impressora);
        notaCompleta(a, QStringLiteral("000000123"), 2);
        QVERIFY(r.CarregaNotaImpressao(QStringLiteral("000000123"), QStringLiteral("1")));
        r.TipoVia = 2;
        QVERIFY(r.ExecutaRelatorio(QStringLiteral("rptNotaFiscal")));
        // Makes sure the first run really left a control code, or the check at the end that it is
        // gone would prove nothing.
        QVERIFY(r.ParametrosPaginas().first().contains("CAMPO_71"));

        PreviaGravada previa;
        // The report calls this during ExecutaRelatorio, and its result decides whether the run
        // counts as done. The report object is handed over by reference, so what is needed from it
        // is copied out here.
        r.DefineVisualizador([&](vek::report::Relatorio &rel, QString *) {
            ++previa.vezes;
            previa.paginas = rel.paginas();
            return true;
        });
        r.DefineDestino(TdmRelatorios::Destino::Visualizacao);
        r.TipoVia = 0;
        QVERIFY(r.ExecutaRelatorio(QStringLiteral("rptNotaFiscal")));
        QCOMPARE(previa.vezes, 1);
        QCOMPARE(previa.paginas, 1);
        // Still the one file of the printed copy: the preview sent nothing to the printer.
        QCOMPARE(impressora.arquivos().size(), 1);
        const auto &p = r.ParametrosPaginas().first();
        QCOMPARE(p.value("NaoDocFiscal_01"), QStringLiteral("NÃO É DOCUMENTO FISCAL"));
        QCOMPARE(p.value("NUM_VIA"), QStringLiteral("0"));
        QCOMPARE(p.value("TEXTO_VIA_01"), QString());
        QCOMPARE(p.value("Status_Nota"), QString());
        QVERIFY(!p.contains("CAMPO_71"));
    }

    // The preview window offscreen: its pages and its picture.
    void janelaDePrevia()
    {
        AmbienteNotas a;
        TdmRelatorios r(&a.dm);
        // 21 items make two pages, so a window or a print that stops after the first page is
        // noticed.
        notaCompleta(a, QStringLiteral("000000123"), 21);
        QVERIFY(r.CarregaNotaImpressao(QStringLiteral("000000123"), QStringLiteral("1")));
        r.TipoVia = 0;
        QTemporaryDir pasta;
        vek::report::ImpressoraArquivo impressora(pasta.path());
        QString titulo;
        int paginas = 0;
        QString erroImpressao;
        r.DefineVisualizador([&](vek::report::Relatorio &rel, QString *) {
            // The window refers to the report it was given and is local to the callback, so it is
            // gone before the run ends. Its results are copied to variables outside, to be checked
            // afterwards.
            TfrmVisualizacaoRelatorio janela(rel, &impressora);
            janela.show();
            // There is no event loop running in the test, so events are handled by hand: once to
            // show the window, and again after updatePreview so that the pages are drawn before
            // they are counted.
            QCoreApplication::processEvents();
            janela.previa()->updatePreview();
            QCoreApplication::processEvents();
            titulo = janela.windowTitle();
            paginas = janela.paginas();
            const QString png = qEnvironmentVariable("VEK_TEST_PNG");
            if (!png.isEmpty())
                janela.grab().save(png);
            // Printing from the preview.
            const bool impresso = janela.imprime(&erroImpressao);
            // Either a failed print or a drawing error makes the callback return false, which must
            // surface as a failed ExecutaRelatorio.
            return impresso && janela.erroDesenho().isEmpty();
        });
        r.DefineDestino(TdmRelatorios::Destino::Visualizacao);
        QVERIFY2(r.ExecutaRelatorio(QStringLiteral("rptNotaFiscal")), qPrintable(r.UltimoErro()));
        QCOMPARE(titulo, QStringLiteral("Previsão do Relatório"));
        QCOMPARE(paginas, 2);
        QVERIFY2(erroImpressao.isEmpty(), qPrintable(erroImpressao));
        QCOMPARE(impressora.arquivos().size(), 1);
        QCOMPARE(paginasPdf(impressora.arquivos().first()), 2);
    }

    // Nothing printed, and the caller told why.
    void falhasSaoInformadas()
    {
        AmbienteNotas a;
        TdmRelatorios r(&a.dm);
        QVERIFY(!r.ExecutaRelatorio(QStringLiteral("rptNotaFiscal")));
        QCOMPARE(r.UltimoErro(), QStringLiteral("Nenhuma nota fiscal carregada para impressão."));

        notaCompleta(a, QStringLiteral("000000123"), 2);
        // A failed load must leave the report unable to print, not holding some earlier invoice,
        // which the next line checks.
        QVERIFY(!r.CarregaNotaImpressao(QStringLiteral("000000999"), QStringLiteral("1")));
        QVERIFY(!r.ExecutaRelatorio(QStringLiteral("rptNotaFiscal")));

        // No printer on the system.
        struct SemImpressora : vek::report::SeletorImpressora {
            // Both overrides agree on having no printer. The failure is expected as a message to
            // the caller, for the invoice and for the slip alike.
            bool existeImpressora() const override { return false; }
            std::unique_ptr<QPrinter> impressora(const QString &) override { return nullptr; }
        } nenhuma;
        r.DefineSeletorImpressora(&nenhuma);
        QVERIFY(r.CarregaNotaImpressao(QStringLiteral("000000123"), QStringLiteral("1")));
        r.TipoVia = 1;
        QVERIFY(!r.ExecutaRelatorio(QStringLiteral("rptNotaFiscal")));
        QCOMPARE(r.UltimoErro(), QStringLiteral("Nenhuma impressora configurada."));
        QVERIFY(!r.ExecutaRelatorio(QStringLiteral("rptDAE")));

        // A sender IE that is no number: the control code cannot be made, so
        // the copy is not printed at all (rather than printed without it).
        QTemporaryDir pasta;
        vek::report::ImpressoraArquivo impressora(pasta.path());
        r.DefineSeletorImpressora(&impressora);
        // The report was working up to the printer step with this invoice; the sender's IE is now
        // the one thing that keeps it from printing, because the control code refuses letters.
        a.d->executa(QStringLiteral("UPDATE NF_REMETENTE SET IE = '12A'"));
        QVERIFY(r.CarregaNotaImpressao(QStringLiteral("000000123"), QStringLiteral("1")));
        QVERIFY(!r.ExecutaRelatorio(QStringLiteral("rptNotaFiscal")));
        QVERIFY2(r.UltimoErro().startsWith(QStringLiteral("Falha ao preparar a nota fiscal 000000123")), qPrintable(r.UltimoErro()));
        QVERIFY(impressora.arquivos().isEmpty());
        QVERIFY(a.log().contains(QStringLiteral("A022EC04-4128-48AE-B025-13A07EBE6B8B")));
        // The preview needs no control code.
        r.TipoVia = 0;
        // The same bad IE is still loaded. The run succeeds because a copy of type 0 has no
        // control code to compute.
        r.DefineVisualizador([](vek::report::Relatorio &, QString *) { return true; });
        r.DefineDestino(TdmRelatorios::Destino::Visualizacao);
        QVERIFY(r.ExecutaRelatorio(QStringLiteral("rptNotaFiscal")));

        // A folder the PDF copy cannot be written to.
        r.TipoVia = -1;
        // Folders can't be created under /proc, even by root, so the write fails on whatever
        // account runs the tests. The destination is still the preview, whose callback would
        // succeed; the failure shows that type -1 goes to the file regardless.
        r.PastaArquivoPDF = QStringLiteral("/proc/nao-existe");
        QVERIFY(!r.ExecutaRelatorio(QStringLiteral("rptNotaFiscal")));
        QVERIFY(r.UltimoErro().startsWith(QStringLiteral("Falha ao gravar a cópia em PDF")));
    }

    // Every text at its column's full width still prints inside its box:
    // long lines shrink and are cut, the additional data wraps.
    void textosNoLimiteDasColunas()
    {
        AmbienteNotas a;
        TdmRelatorios r(&a.dm);
        QTemporaryDir pasta;
        vek::report::ImpressoraArquivo impressora(pasta.path());
        r.DefineSeletorImpressora(&impressora);
        notaCompleta(a, QStringLiteral("000000123"), 20);
        const QString palavras = QStringLiteral("PALAVRA LONGA DE TESTE COM ACENTUAÇÃO ");
        // Repeats the phrase often enough and cuts it to exactly n characters. The phrase has 38,
        // so for 150 it is 150 / 38 + 1 = 4 copies, 152 characters, cut to 150. The spaces and
        // accents give the line breaking and the font something real to handle.
        auto texto = [&](int n) { return palavras.repeated(n / palavras.size() + 1).left(n); };
        a.d->executa(QStringLiteral("UPDATE NOTA_FISCAL SET NATUREZA_OPER = :N150, DADOS_ADICS_COMPLEM = :N800, "
                                    "INSC_EST_SUBST_TRIBUT = '12345678901234567890', TRANSP_FRETE_POR_CONTA = 'OUTROS'"),
                     {{"N150", texto(150)}, {"N800", texto(800)}});
        // The three party tables share their columns except for the name, whose column is chosen
        // here. Table and column names can't be bound as parameters, so they are put into the
        // text; the values are bound.
        for (const char *t : {"NF_REMETENTE", "NF_DESTINATARIO", "NF_TRANSPORTADOR"}) {
            const QString coluna = QLatin1String(t) == QLatin1String("NF_REMETENTE") ? QStringLiteral("DESC_REMETENTE")
                                   : QLatin1String(t) == QLatin1String("NF_DESTINATARIO") ? QStringLiteral("DESC_DESTINATARIO")
                                                                                           : QStringLiteral("DESC_TRANSPORTADOR");
            QString sql = QStringLiteral("UPDATE %1 SET %2 = :N250, LOGRADOURO = :N150, BAIRRO = :N150, DISTRITO = :N150, "
                                         "DESC_MUNICIPIO = :N150, DESC_PAIS = :N150, FONE_FAX = '12345678901234567890'")
                              .arg(QLatin1String(t), coluna);
            // arg replaces all occurrences of %1 in the fragment, so i = 1 yields
            // COD_TIPO_COMPLEMENTO1 = '01' and DESC_COMPLEMENTO1. Filling all six complements
            // gives the longest address line possible.
            for (int i = 1; i <= 6; ++i)
                sql += QStringLiteral(", COD_TIPO_COMPLEMENTO%1 = '0%1', DESC_COMPLEMENTO%1 = :N200").arg(i);
            a.d->executa(sql, {{"N250", texto(250)}, {"N150", texto(150)}, {"N200", texto(200)}});
        }
        // 14 digits before the decimal point in all three amounts. The total isn't the product of
        // the other two; only the width matters here.
        a.d->executa(QStringLiteral("UPDATE NF_ITENS_NOTA SET DESC_ITEM = :N80, QUANTIDADE_ITEM = 99999999999999.9999, "
                                    "VLR_UNIT_ITEM = 99999999999999.9999, VLR_TOTAL_ITEM = 99999999999999.99"),
                     {{"N80", texto(80)}});
        a.d->executa(QStringLiteral("UPDATE NOTA_FISCAL SET VLR_TOTAL_VEK = 99999999999999.99, VLR_BASE_CALC_ICMS_OPER_PREST = "
                                    "99999999999999.99"));
        QVERIFY(r.CarregaNotaImpressao(QStringLiteral("000000123"), QStringLiteral("1")));
        r.TipoVia = 3;
        QVERIFY2(r.ExecutaRelatorio(QStringLiteral("rptNotaFiscal")), qPrintable(r.UltimoErro()));
        const QString pdf = impressora.arquivos().value(0);
        guarda(pdf, QStringLiteral("nota-textos-longos.pdf"));
        // Overlong texts must not push the 20 items onto a second page.
        QCOMPARE(paginasPdf(pdf), 1);
        const QString t = textoPdf(pdf);
        QVERIFY(t.contains(QStringLiteral("3ª VIA")));
        QVERIFY(t.contains(QStringLiteral("FISCO")));
        QVERIFY(t.contains(QStringLiteral("R$ 99.999.999.999.999,99")));
        QVERIFY(t.contains(QStringLiteral("99.999.999.999.999,9999"))); // amounts shrink, never cut
        // The expected code is taken from the parameters, since the point is that the crowded page
        // leaves the bars readable, not which digits they hold.
        QCOMPARE(codigosLidos(pdf, 1), QStringList{r.ParametrosPaginas().first().value("CAMPO_71")});
    }

    // Two emitters may hold the same number: each prints its own parties and
    // items.
    void mesmoNumeroDeOutroEmitente()
    {
        AmbienteNotas a;
        TdmRelatorios r(&a.dm);
        notaCompleta(a, QStringLiteral("000000123"), 2);
        // Inserted second, with another sender and item count, so that a load by number alone
        // would show up in the number of invoices, the sender's name or the items.
        a.d->nota({.codEmitente = a.outro, .numero = QStringLiteral("000000123"), .itens = 5,
                   .remetente = QStringLiteral("REMETENTE DO OUTRO")});
        QVERIFY(r.CarregaNotaImpressao(QStringLiteral("000000123"), QStringLiteral("1")));
        QCOMPARE(r.cdsNotaFiscal.quantidade(), 1);
        QCOMPARE(r.cdsNotaFiscal.valor(QStringLiteral("REM_NOME")).texto(), QStringLiteral("REMETENTE DE TESTE"));
        QCOMPARE(r.cdsItensNotaFiscal.quantidade(), 2);
        // The number passed to the load stays the same; the current emitter of the data module is
        // what tells the two invoices apart. The data sets must be replaced, not added to: 5
        // items, not 7.
        a.dm.SetCodEmitenteAtual(a.outro);
        QVERIFY(r.CarregaNotaImpressao(QStringLiteral("000000123"), QStringLiteral("1")));
        QCOMPARE(r.cdsNotaFiscal.valor(QStringLiteral("REM_NOME")).texto(), QStringLiteral("REMETENTE DO OUTRO"));
        QCOMPARE(r.cdsItensNotaFiscal.quantidade(), 5);
    }
};

// Creates the application object that the preview window needs. The moc file is included below
// because the class with Q_OBJECT is defined in a .cpp.
QTEST_MAIN(TestImpressao)
#include "test_impressao.moc"
