// The invoice store on a real database: the working set's fields and
// defaults, building and inserting a header, statuses and protocols, the
// print counter, the header checksum against a golden value, the repair of
// incomplete invoices, recovery into a new draft, deletion, the restore
// from a backup packet, the filters and queries, and the sequence store's
// range cancellation reaching the invoices.
#include "AmbienteNotas.h"
#include "core/BackupTabelas.h"
#include "core/UnidadeTrabalho.h"
#include "invoices/ChavesRestauracao.h"
#include "core/URXRegistroConjunto.h"
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace vek;
using namespace testes;

namespace {

// Invoice numbers are stored as nine-digit text padded with zeros, while the number rows are
// created from integers. A row made with primeiro = 5 is therefore looked up under this text, and
// a search for "5" in NUMERO_NOTA would find nothing.
const QString kNumero = QStringLiteral("000000005");

// Counts the rows under one invoice key, always in the order of the loop below: header, sender,
// recipient, items, carrier. The expected lists depend on that order, so {1, 1, 1, 2, 0} reads as
// a header with both parties and two items but no carrier.
QList<qint64> contaChave(AmbienteNotas &a, const QString &sq)
{
    // A missing row gives 0 and not an error, so the same helper proves both that an invoice is
    // whole and that its deletion left nothing behind in the five tables.
    QList<qint64> r;
    for (const char *t : {"NOTA_FISCAL", "NF_REMETENTE", "NF_DESTINATARIO", "NF_ITENS_NOTA", "NF_TRANSPORTADOR"})
        r << a.conta(QLatin1String(t), QStringLiteral("SQ_NOTA_FISCAL = '%1'").arg(sq));
    return r;
}

// Reads the status of one number row. The emitter is part of the condition because the tests often
// give the same number to two emitters. When there is no such row the result is a null value,
// which the deletion tests use as proof that the row is gone; asking inteiro() alone would not
// tell a missing row from a zero.
db::Valor statusDoNumero(AmbienteNotas &a, const QString &numero, const QString &emitente)
{
    return a.valor("SELECT COD_STATUS FROM SEQUENCIA_NUMERICA WHERE NUMERO_NOTA = :N AND COD_EMITENTE = :E",
                   {{"N", numero}, {"E", emitente}});
}

// Checks the stored URXCRC against the row it belongs to. The query has to bring each column the
// checksum protects as well as URXCRC itself. Amounts, party names and the cancellation date are
// absent because they are not protected. A column added to the checksum rule has to be added here
// too, or valid invoices would look changed.
bool crcNota(AmbienteNotas &a, const QString &sq)
{
    // The columns are not in the name order that the checksum text uses, so the order of this list
    // carries no meaning; only its content does.
    return a.crcValido("SELECT " + QStringLiteral(
                           "SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, COD_EMITENTE, COD_CFOP, COD_MUNICIP_INI_TRANSP, "
                           "COD_STATUS, DADOS_ADIC_GTA, DADOS_ADIC_LIC_AMBIENTAL, DADOS_ADICS_COMPLEM, DATA_EMISSAO, "
                           "DATA_SAIDA_ENTRADA, DESC_CFOP, DESC_MUNICIP_INI_TRANSP, DESC_TIPO_CIRC, DESC_TIPO_REQUERENTE, "
                           "DESTI_IND_COOP, EMIT_COD_MUNICIP, EMIT_COD_UNID_ADM, EMIT_DESC_MUNICIP, EMIT_DESCRICAO_SRF, "
                           "EMIT_ENTID_AUTORIZ_EMISSAO, HORA, INSC_EST_SUBST_TRIBUT, NATUREZA_OPER, "
                           "RESSARC_CRDTO_PRESUMIDO, SOMAR_FRETE_TOTAL_NOTA, TIPO_NOTA, TRANSP_FRETE_POR_CONTA, "
                           "TRANSP_JA_CONTRATADO, TRANSP_PLACA, TRANSP_RENAVAM, TRANSP_TIPO, TRANSP_IDENTIFICACAO, "
                           "VOL_ESPECIE, VOL_MARCA, NUMERO_IMPRESSAO, COD_ALIQ_BC_FRETE, COD_ALIQ_BC_CRED_PRES_FRETE, "
                           "COD_TIPO_CRED_PRESUMIDO, NUMERO_DAE_ICMS, PROTOCOLO_ENVIO_CORVIX, DATA_HORA_PROTOCOLO, "
                           "VERSAO, URXCRC FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL = :SQ"),
                       {{"SQ", sq}});
}

// Items as the program stores them: every amount filled.
void completaItens(AmbienteNotas &a)
{
    // There is no WHERE clause, so the items of all invoices in the test's database are filled,
    // the other emitter's included. Call it after the invoices have been created, since rows
    // inserted later are not reached.
    a.d->executa("UPDATE NF_ITENS_NOTA SET VLR_ALIQ_ICMS_ITEM = 0, VLR_BS_CALC_REDUZ_ITEM = 0, "
                 "VLR_CRED_PRESUMIDO_ITEM = 0");
}

} // namespace

// Each test function builds its own AmbienteNotas, so no data passes from one test to the next. In
// it, emi is the current emitter and outro a second one whose rows show whether a method filters
// by emitter. Status codes used below: 1 free number, 2 issued, 3 cancelled, 4 draft, 5 and 6 what
// 2 and 3 become once transmitted, 7 placeholder for an unrecoverable invoice, 9 cancelled "por
// ofício".
class TestNotaFiscal : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots, so the database engine is prepared before the
    // first AmbienteNotas is built.
    void initTestCase() { preparaMotorTestes(); }

    // Pins what other code may rely on in the working set: field positions, labels, tags, the
    // input mask, and the defaults a new row receives.
    void camposDoConjunto()
    {
        AmbienteNotas a;
        auto &cds = a.nf.cdsNotaFiscal;
        a.cdsStatus.abre();
        a.d->nota({.codEmitente = a.emi, .numero = kNumero, .status = 2});
        // The second invoice belongs to the other emitter. The count of 1 below therefore shows
        // that AbreNotasEmitente opens the current emitter's invoices and not the whole table.
        a.d->nota({.codEmitente = a.outro, .numero = "000000006"});
        a.nf.AbreNotasEmitente();
        QCOMPARE(cds.quantidade(), 1);
        // Positions are checked at the start, in the middle and near the end. A field inserted or
        // removed anywhere before position 72 shifts the later ones and fails here, even though
        // access by name would go on working.
        QCOMPARE(cds.campo(0).nome(), QStringLiteral("SQ_NOTA_FISCAL"));
        QCOMPARE(cds.campo(16).rotulo, QStringLiteral("DESTI_IND_COOP"));
        QCOMPARE(cds.campo(61).nome(), QStringLiteral("STATUS_NOTA"));
        QCOMPARE(cds.campo(72).nome(), QStringLiteral("VOL_PESO_BRT"));
        QCOMPARE(cds.campo("NUMERO_NOTA").tag, 1);
        QCOMPARE(cds.campo("NUMERO_NOTA").rotulo, QStringLiteral("NÚMERO NOTA"));
        QCOMPARE(cds.campo("HORA").mascara, QStringLiteral("!90:00;1;"));
        QCOMPARE(cds.valor("STATUS_NOTA").texto(), QStringLiteral("EMITIDA"));

        // The defaults have to be there as soon as the row is appended, before anything else is
        // set; PreencheDadosEmitente comes later and fills the EMIT_ fields only from the current
        // emitter.
        cds.anexa();
        QCOMPARE(cds.valor("DESTI_IND_COOP").texto(), QStringLiteral("SIM"));
        QCOMPARE(cds.valor("RESSARC_CRDTO_PRESUMIDO").texto(), QStringLiteral("SIM"));
        QCOMPARE(cds.valor("TRANSP_TIPO").texto(), QStringLiteral("PRÓPRIO"));
        QCOMPARE(cds.valor("TRANSP_JA_CONTRATADO").texto(), QStringLiteral("SIM"));
        QCOMPARE(cds.valor("TRANSP_FRETE_POR_CONTA").texto(), QStringLiteral("REMETENTE"));

        a.nf.PreencheDadosEmitente();
        QCOMPARE(cds.valor("EMIT_COD_UNID_ADM").texto(), QStringLiteral("101"));
        QCOMPARE(cds.valor("EMIT_DESC_MUNICIP").texto(), QStringLiteral("VILA VELMORA"));
        QCOMPARE(cds.valor("EMIT_ENTID_AUTORIZ_EMISSAO").texto(), QStringLiteral("AGÊNCIA FAZENDÁRIA DE TESTE"));
        QCOMPARE(cds.valor("EMIT_COD_MUNICIP").inteiro(), 46);
        // An emitter whose municipality matches no known one. The same working row is filled a
        // second time, so the code has to change from 46 to -9999: the marker replaces the earlier
        // emitter's code and does not leave it standing.
        a.dm.SetCodEmitenteAtual(a.d->emitente({.municipioUnidAdm = "LUGAR NENHUM"}));
        a.nf.PreencheDadosEmitente();
        QCOMPARE(cds.valor("EMIT_COD_MUNICIP").inteiro(), -9999);
    }

    // Built from the working row and inserted: the freight rate codes the
    // window set are kept; print count, protocol and its time start afresh.
    void montaEInsere()
    {
        AmbienteNotas a;
        auto &cds = a.nf.cdsNotaFiscal;
        const QString sq = DadosTeste::novoGuid();
        a.itens.FiltraItensNota(QString(), QString(), sq, 2);
        a.nf.AbreNotasEmitente();
        cds.anexa();
        cds.defineValor("SQ_NOTA_FISCAL", sq);
        // Status 4 is a draft, which has no number yet. NUMERO_NOTA is left unset on purpose and
        // has to reach the table as null, as the last check of the stored row confirms.
        cds.defineValor("COD_STATUS", 4);
        cds.defineValor("COD_CFOP", 5102);
        cds.defineValor("DATA_EMISSAO", QDate(2023, 9, 1));
        // A scaled amount: 1500 with two decimal places is 15.00. It is read back below with the
        // same scale, so the comparison is between integers and no rounding comes into it.
        cds.defineValor("VLR_FRETE", db::Decimal{1500, 2});
        cds.defineValor("COD_ALIQ_BC_FRETE", 52);
        cds.defineValor("COD_ALIQ_BC_CRED_PRES_FRETE", 53);
        // This and the next two values are leftovers that must not be stored. The insert turns the
        // print count 9 into 0, the protocol "VELHO" into an empty text, and version 0.0.1 into
        // the running program's version.
        cds.defineValor("NUMERO_IMPRESSAO", 9);
        cds.defineValor("PROTOCOLO_ENVIO_CORVIX", "VELHO");
        cds.defineValor("VERSAO", "0.0.1");
        // The invoice object keeps the addresses of these parties and not copies, as the
        // Remetente() check shows. They must outlive it, so partes is declared before n and is
        // destroyed after it.
        Partes partes(a.emi);
        auto n = a.nf.MontaNotaFiscal(&partes.remetente, &partes.destinatario, &partes.transportador);
        QCOMPARE(n->Remetente(), &partes.remetente);
        QCOMPARE(n->CodEmitente(), a.emi);
        QVERIFY(a.nf.InsereNotaFiscal(*n, sq));

        QCOMPARE(a.cabecalho(sq, "COD_ALIQ_BC_FRETE").inteiro(), 52);
        QCOMPARE(a.cabecalho(sq, "COD_ALIQ_BC_CRED_PRES_FRETE").inteiro(), 53);
        QCOMPARE(a.cabecalho(sq, "COD_CFOP").inteiro(), 5102);
        QCOMPARE(a.cabecalho(sq, "VLR_FRETE").decimal(2).escalado, 1500);
        QCOMPARE(a.cabecalho(sq, "TRANSP_TIPO").texto(), QStringLiteral("PRÓPRIO"));
        QCOMPARE(a.cabecalho(sq, "NUMERO_IMPRESSAO").inteiro(), 0);
        QCOMPARE(a.cabecalho(sq, "PROTOCOLO_ENVIO_CORVIX").texto(), QString());
        // 30/12/1899 is day zero of the Delphi-style date, and here it stands for "no date". The
        // protocol time and the departure date, which this test never sets, are both stored that
        // way and not as null, so code that reads them has to treat this date as empty.
        QCOMPARE(a.cabecalho(sq, "DATA_HORA_PROTOCOLO").dataHora(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        QCOMPARE(a.cabecalho(sq, "DATA_SAIDA_ENTRADA").data(), QDate(1899, 12, 30));
        QCOMPARE(a.cabecalho(sq, "VERSAO").texto(), a.dm.ConfigApp().Versao());
        QVERIFY(a.cabecalho(sq, "NUMERO_NOTA").ehNulo());

        // A failed insert is logged with the number and raised.
        n->setNumeroNota("000000777");
        // The key sq is already in the table, so this second insert must fail. The number is
        // changed only to have something recognisable to find in the log; the object had none
        // before.
        QVERIFY_THROWS_EXCEPTION(std::exception, a.nf.InsereNotaFiscal(*n, sq));
        QVERIFY(a.log().contains(" Nota:. 000000777 -  [{4BAA026C-0ED3-43D2-A3D1-B6257E6F3AD2}] - "));
    }

    // The transmission record: the invoice's and the number's statuses, the
    // protocol and its time; another emitter's invoice of that number is
    // left alone.
    void protocolo_data()
    {
        // The first two columns are the state before the call and the next two the state after it.
        // The invoice and its number row are given separately because they are two tables that the
        // method has to move together.
        QTest::addColumn<int>("statusNota"); // 0: no invoice
        QTest::addColumn<int>("statusNumero");
        QTest::addColumn<int>("notaDepois");
        QTest::addColumn<int>("numeroDepois");
        QTest::addColumn<bool>("resultado");
        // Transmission takes an issued invoice from 2 to 5 and a cancelled one from 3 to 6.
        // Statuses 9 and 5 stay as they are in the rows below, although the protocol is still
        // recorded for them and the call still succeeds.
        QTest::newRow("emitida") << 2 << 2 << 5 << 5 << true;
        QTest::newRow("cancelada") << 3 << 3 << 6 << 6 << true;
        QTest::newRow("cancelada por ofício") << 9 << 9 << 9 << 9 << true;
        QTest::newRow("protocolo repetido") << 5 << 5 << 5 << 5 << true;
        // Without an invoice the call answers false, and the number row keeps status 2. The number
        // must not be marked as transmitted when there is no header to hold the protocol.
        QTest::newRow("sem nota") << 0 << 2 << 0 << 2 << false;
    }
    void protocolo()
    {
        QFETCH(int, statusNota);
        QFETCH(int, statusNumero);
        QFETCH(int, notaDepois);
        QFETCH(int, numeroDepois);
        QFETCH(bool, resultado);
        AmbienteNotas a;
        a.d->numeros({.codEmitente = a.emi, .primeiro = 5, .ultimo = 5, .status = statusNumero});
        // The other emitter gets the same number 5, as a number row and as an invoice, both in
        // status 2. An update that searched by number and series alone would move these to 5 and
        // fail the checks below.
        a.d->numeros({.codEmitente = a.outro, .primeiro = 5, .ultimo = 5, .status = 2});
        const QString outra = a.d->nota({.codEmitente = a.outro, .numero = kNumero, .status = 2});
        QString sq;
        if (statusNota)
            sq = a.d->nota({.codEmitente = a.emi, .numero = kNumero, .status = statusNota});

        // The time comes as text with the day first: 06/09/2023 14:05:09 is 6 September, as the
        // comparison with QDate(2023, 9, 6) confirms. Reading it month first would give 9 June
        // without any error.
        QCOMPARE(a.nf.GravaProtocoloTransmissao("PRT0000000123", "06/09/2023 14:05:09", kNumero, "1"), resultado);
        QCOMPARE(statusDoNumero(a, kNumero, a.emi).inteiro(), numeroDepois);
        QCOMPARE(statusDoNumero(a, kNumero, a.outro).inteiro(), 2);
        QCOMPARE(a.cabecalho(outra, "COD_STATUS").inteiro(), 2);
        if (statusNota) {
            QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), notaDepois);
            QCOMPARE(a.cabecalho(sq, "PROTOCOLO_ENVIO_CORVIX").texto(), QStringLiteral("PRT0000000123"));
            QCOMPARE(a.cabecalho(sq, "DATA_HORA_PROTOCOLO").dataHora(), QDateTime(QDate(2023, 9, 6), QTime(14, 5, 9)));
            // Status, protocol and its time are all covered by the header checksum, so the method
            // has to recalculate it after writing them. Otherwise a correctly transmitted invoice
            // would no longer match its own checksum.
            QVERIFY(crcNota(a, sq));
        }
    }

    // Follows one invoice through a status change with a blank date, another with a given date, a
    // refused number and two print counts, with a same-numbered invoice of the other emitter
    // beside it to show that it is not touched.
    void statusEImpressao()
    {
        AmbienteNotas a;
        const QString sq = a.d->nota({.codEmitente = a.emi, .numero = "000000123", .status = 2});
        const QString outra = a.d->nota({.codEmitente = a.outro, .numero = "000000123", .status = 2});
        // The short number "123" has to find 000000123, so the method pads it before searching.
        // The date holds only spaces, which counts as not given: the cancellation date becomes the
        // test clock's day, 4 September 2023.
        a.nf.AtualizaStatusNota("123", "1", "9", "  ");
        QCOMPARE(a.cabecalho(sq, "COD_STATUS").inteiro(), 9);
        QCOMPARE(a.cabecalho(sq, "DATA_CANCELAMENTO_ONLINE").data(), QDate(2023, 9, 4));
        QVERIFY(crcNota(a, sq));
        QCOMPARE(a.cabecalho(outra, "COD_STATUS").inteiro(), 2);
        // A date that is given is used as it stands, again day first, and replaces the one written
        // by the call above.
        a.nf.AtualizaStatusNota("000000123", "1", "3", "15/08/2023");
        QCOMPARE(a.cabecalho(sq, "DATA_CANCELAMENTO_ONLINE").data(), QDate(2023, 8, 15));
        // A number with a letter cannot be padded to nine digits. It is refused with an exception,
        // so the caller learns of it and does not take an update of no rows for success.
        QVERIFY_THROWS_EXCEPTION(std::exception, a.nf.AtualizaStatusNota("12A", "1", "9", ""));

        // Two calls bring the count from 0 to 2, so each call adds one and the third argument, 3,
        // is not the amount added. The print count is a protected field, which is why the checksum
        // is verified again at the end.
        QVERIFY(a.nf.IncrementaImpressao("000000123", "1", 3));
        QVERIFY(a.nf.IncrementaImpressao("000000123", "1", 3));
        QCOMPARE(a.nf.ObtemNumeroImpressao("000000123"), 2);
        QCOMPARE(a.cabecalho(outra, "NUMERO_IMPRESSAO").inteiro(), 0);
        QVERIFY(crcNota(a, sq));
    }

    // The header checksum of a known row, worked out by hand from the
    // checksum's rule: texts and integers trimmed, dates ddMMyyyy, the
    // protocol's time hhmmss, amounts and party copies left out, fields in
    // the rule's name order.
    void checksumDeOuro()
    {
        // The values are chosen to exercise the rule: spaces around a text, a negative code, a
        // time on the issue date and several fields left empty. Changing any of the protected ones
        // means working out both the canonical text and the golden value again.
        AmbienteNotas a;
        TNotaFiscal n;
        n.setNumeroNota("000000042");
        n.setSerieNota("1");
        n.setCodEmitente("EMITENTE-OURO");
        n.setCodCfop(5101);
        n.setCodMunicipIniTransp(46);
        n.setCodStatus(2);
        n.setDadosAdicGta("GTA-7");
        // The outer spaces disappear in the canonical text while those between the words stay.
        // Padding added around a text therefore does not change the checksum.
        n.setDadosAdicsComplem("  Observação com espaços  ");
        // The issue date has a time, 10:00, but it enters the text as 04092023 only.
        // DATA_HORA_PROTOCOLO is the opposite case: it enters as 140509, with its day left out.
        n.setDataEmissao(QDateTime(QDate(2023, 9, 4), QTime(10, 0)));
        n.setDataSaidaEntrada(QDateTime(QDate(2023, 9, 5), QTime(0, 0)));
        n.setDescCfop("VENDA DE PRODUÇÃO");
        n.setDescMunicipIniTransp("VILA VELMORA");
        n.setDescTipoCirc("INTERNA");
        n.setDescTipoRequerente("PESSOA FÍSICA");
        n.setDestiIndCoop("SIM");
        n.setEmitCodMunicip(-9999);
        n.setEmitCodUnidAdm("101");
        n.setEmitDescMunicip("VILA VELMORA");
        n.setEmitDescricaoSrf("AGÊNCIA");
        n.setEmitEntidAutorizEmissao("AGÊNCIA");
        n.setHora("10:30");
        n.setNaturezaOper("VENDA");
        n.setRessarcCrdtoPresumido("NÃO");
        n.setSomarFreteTotalNota("SIM");
        n.setTipoNota("SAÍDA");
        n.setTranspFretePorConta("REMETENTE");
        n.setTranspJaContratado("SIM");
        n.setTranspPlaca("ABC1D23");
        n.setTranspRenavam("12345678901");
        n.setTranspTipo("PRÓPRIO");
        n.setVolEspecie("CAIXA");
        n.setNumeroImpressao(3);
        n.setCodAliqBcFrete(52);
        n.setCodAliqBcCredPresFrete(53);
        n.setCodTipoCredPresumido(1);
        n.setNumeroDaeIcms("9800000004212");
        n.setProtocoloEnvioCorvix("PRT0000000001");
        n.setDataHoraProtocolo(QDateTime(QDate(2023, 9, 6), QTime(14, 5, 9)));
        n.setVersao("1.04.01");
        // An amount, set so that there is something to leave out: the digits 12345678 appear
        // nowhere as this field in the text expected below.
        n.setVlrTotalVek(Money::deEscalado(12345678));
        const QString sq = "0F3C2A9E-1B7D-4C55-8E21-6A4B9D0C7E13";
        QVERIFY(a.nf.InsereNotaFiscal(n, sq));
        // The checksum is made from the stored row, so the insert has to come first.
        // CarregaNotaHash then loads the same row into cdsNotaFiscalHASH, from which the text is
        // rebuilt for comparison.
        a.nf.GravaURXCRCNota("000000042", "1");

        QVERIFY(a.nf.CarregaNotaHash("000000042", "1"));
        // Fields are joined in name order with no separator. The start reads as
        // COD_ALIQ_BC_CRED_PRES_FRETE 53, COD_ALIQ_BC_FRETE 52, COD_CFOP 5101, the emitter,
        // municipality 46, status 2 and credit type 1. Empty fields add nothing: between GTA-7 and
        // the observation, DADOS_ADIC_LIC_AMBIENTAL leaves no trace. Comparing the text before the
        // hash shows which field went wrong when the rule changes.
        QCOMPARE(TURXUtils::TextoCanonicoURXCRC(linhaURXCRC(a.nf.cdsNotaFiscalHASH)),
                 QStringLiteral("53525101EMITENTE-OURO4621GTA-7Observação com espaços0409202314050905092023"
                                "VENDA DE PRODUÇÃOVILA VELMORAINTERNAPESSOA FÍSICASIM-9999101VILA VELMORAAGÊNCIA"
                                "AGÊNCIA10:30VENDA98000000042123000000042PRT0000000001NÃO1SIM"
                                "0F3C2A9E-1B7D-4C55-8E21-6A4B9D0C7E13SAÍDAREMETENTESIMABC1D2312345678901PRÓPRIO"
                                "1.04.01CAIXA"));
        const QString ouro = QStringLiteral("B152FC20010314A76A79895E05A592AE8E9B67D5");
        QCOMPARE(a.cabecalho(sq, "URXCRC").texto(), ouro);

        // Amounts, party copies and the cancellation date are not protected.
        a.d->executa("UPDATE NOTA_FISCAL SET VLR_TOTAL_VEK = 1, DESC_REMETENTE = 'X', "
                     "DATA_CANCELAMENTO_ONLINE = '2023-09-10'");
        // The direct UPDATE leaves the URXCRC column alone, so the checksum must be made again
        // before comparing. Without this call the old value would still be there and the check
        // would pass whatever the rule covered.
        a.nf.GravaURXCRCNota("000000042", "1");
        QCOMPARE(a.cabecalho(sq, "URXCRC").texto(), ouro);
        // The counterpart of the step above: one minute's difference in HORA, a protected field,
        // has to give another checksum.
        a.d->executa("UPDATE NOTA_FISCAL SET HORA = '10:31'");
        a.nf.GravaURXCRCNota("000000042", "1");
        QVERIFY(a.cabecalho(sq, "URXCRC").texto() != ouro);
    }

    // Issued invoices that lost a part become placeholders (any emitter);
    // complete ones, drafts and invoices in 6, 7 or 8 stay. Nothing happens
    // while another attachment is open.
    void reparo()
    {
        AmbienteNotas a;
        // The repair also changes the number row of a broken invoice, so each numbered invoice
        // gets one, in the same status as its header.
        auto numero = [&](const QString &emitente, int n, int status) {
            a.d->numeros({.codEmitente = emitente, .primeiro = n, .ultimo = n, .status = status});
        };
        numero(a.emi, 1, 2);
        const QString completa = a.d->nota({.codEmitente = a.emi, .numero = "000000001"});
        numero(a.emi, 2, 2);
        // Two items and not one, so that the placeholder, which has a single item, cannot be
        // mistaken for the old invoice's remains.
        const QString semTransp = a.d->nota({.codEmitente = a.emi, .numero = "000000002", .itens = 2});
        a.d->executa("DELETE FROM NF_TRANSPORTADOR WHERE SQ_NOTA_FISCAL = :SQ", {{"SQ", semTransp}});
        const QString rascunho = a.d->nota({.codEmitente = a.emi, .numero = "", .status = 4, .itens = 0, .copias = false});
        numero(a.emi, 4, 6);
        const QString cancelada = a.d->nota({.codEmitente = a.emi, .numero = "000000004", .status = 6, .itens = 0});
        numero(a.emi, 5, 8);
        const QString teste = a.d->nota({.codEmitente = a.emi, .numero = "000000005", .status = 8, .copias = false});
        numero(a.outro, 6, 2);
        const QString semRemetente = a.d->nota({.codEmitente = a.outro, .numero = "000000006"});
        a.d->executa("DELETE FROM NF_REMETENTE WHERE SQ_NOTA_FISCAL = :SQ", {{"SQ", semRemetente}});

        // The fixture's own connection, a.d, counts as another attachment, so the call answers
        // false. The row counts after it prove that it gave up before changing anything.
        QVERIFY(!a.nf.CorrigeNotasIncompletas()); // the fixture's attachment is open
        QCOMPARE(contaChave(a, semTransp), (QList<qint64>{1, 1, 1, 2, 0}));

        // Closing a.d leaves the repair alone with the database. It has to be opened again
        // straight afterwards, because the checks below read through it.
        a.d.reset();
        QVERIFY(a.nf.CorrigeNotasIncompletas());
        a.d.emplace(a.p);

        QCOMPARE(contaChave(a, completa), (QList<qint64>{1, 1, 1, 1, 1}));
        QCOMPARE(contaChave(a, rascunho), (QList<qint64>{1, 0, 0, 0, 0}));
        QCOMPARE(contaChave(a, cancelada), (QList<qint64>{1, 1, 1, 0, 1}));
        QCOMPARE(contaChave(a, teste), (QList<qint64>{1, 0, 0, 1, 0}));
        QCOMPARE(contaChave(a, semTransp), (QList<qint64>{0, 0, 0, 0, 0}));
        QCOMPARE(contaChave(a, semRemetente), (QList<qint64>{0, 0, 0, 0, 0}));

        // The placeholder's key is a fixed 24-character prefix followed by the nine-digit number,
        // 33 characters in all. It shows at a glance that the invoice was replaced and which
        // number it stood for.
        const QString subst = "XXXXXXXX-XXXX-XXXX-XXXX-000000002";
        QCOMPARE(contaChave(a, subst), (QList<qint64>{1, 1, 1, 1, 1}));
        // Joining the columns in SQL checks them in one query and also proves that none of them is
        // null, since in SQL a null operand makes the whole joined text null.
        QCOMPARE(a.valor("SELECT NUMERO_NOTA || '|' || SERIE_NOTA || '|' || COD_STATUS || '|' || COD_EMITENTE || '|' || "
                         "EMIT_DESC_MUNICIP || '|' || EMIT_DESCRICAO_SRF || '|' || NATUREZA_OPER || '|' || VERSAO || '|' || "
                         "DESC_DESTINATARIO || '|' || TRANSPORTADOR_CPF_CNPJ FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL = :SQ",
                         {{"SQ", subst}})
                     .texto(),
                 "000000002|1|7|" + a.emi + "|VILA VELMORA|AGF| -- |1.04.01|[DESTINATARIO] INVÁLIDO|-----------");
        QCOMPARE(a.cabecalho(subst, "URXCRC").texto(), TdmNotaFiscal::URXCRCInvalida("000000002"));
        // The text in the party's own table has an accent that the header's copy does not, so the
        // two are compared separately and neither can be derived from the other.
        QCOMPARE(a.valor("SELECT DESC_DESTINATARIO FROM NF_DESTINATARIO WHERE SQ_NOTA_FISCAL = :SQ", {{"SQ", subst}}).texto(),
                 QStringLiteral("[DESTINATÁRIO] INVÁLIDO"));
        QCOMPARE(statusDoNumero(a, "000000002", a.emi).inteiro(), 7);
        QCOMPARE(statusDoNumero(a, "000000001", a.emi).inteiro(), 2);
        QCOMPARE(statusDoNumero(a, "000000006", a.outro).inteiro(), 7);
        // The placeholder keeps the emitter of the invoice it replaces. Here that is the other
        // emitter, although emi is the current one during the repair.
        QCOMPARE(a.cabecalho("XXXXXXXX-XXXX-XXXX-XXXX-000000006", "COD_EMITENTE").texto(), a.outro);

        // The marker can never be a computed checksum (40 hex digits).
        const QString marcador = TdmNotaFiscal::URXCRCInvalida("000000002");
        // The marker is 30 hexadecimal digits, a hyphen and the nine-digit number: 40 characters,
        // the same length as a real checksum, so it fits the column. The hyphen at position 30 is
        // what sets it apart.
        QCOMPARE(marcador.indexOf('-'), 30);
        QVERIFY(QRegularExpression("^[0-9A-F]{30}-000000002$").match(marcador).hasMatch());
    }

    // A draft copied from an issued invoice of the current emitter: header
    // values in the working row (insert state), the old party copies
    // opened, the items in the working set and the file only.
    void recuperacao()
    {
        AmbienteNotas a;
        const QString antiga = a.d->nota({.codEmitente = a.emi, .numero = "000000090", .itens = 2, .remetente = "QUEM ENVIA"});
        // The same number for the other emitter, with three items. Finding two items in the draft
        // below shows that the copy came from the current emitter's invoice.
        a.d->nota({.codEmitente = a.outro, .numero = "000000090", .itens = 3});
        // Gives the old invoice values of both kinds. The DAE number has to follow into the draft;
        // the print count, the freight rate code and the protocol belong to the issued invoice and
        // have to be left behind.
        a.d->executa("UPDATE NOTA_FISCAL SET NUMERO_IMPRESSAO = 4, COD_ALIQ_BC_FRETE = 52, PROTOCOLO_ENVIO_CORVIX = 'P', "
                     "NUMERO_DAE_ICMS = '9800000009012' WHERE SQ_NOTA_FISCAL = :SQ",
                     {{"SQ", antiga}});
        completaItens(a);
        a.rem.AbreRemetenteNota(QString(), 0);
        const QString nova = DadosTeste::novoGuid();
        a.nf.RecuperaNota("000000090", nova);

        auto &cds = a.nf.cdsNotaFiscal;
        // The row is still being inserted after the call, so the user can go on editing it and
        // nothing has been sent to the database. Code that posts or cancels the row has to come
        // later.
        QCOMPARE(cds.estado(), dataset::Estado::Insercao);
        QCOMPARE(cds.valor("SQ_NOTA_FISCAL").texto(), nova);
        QVERIFY(cds.valor("NUMERO_NOTA").ehNulo());
        QVERIFY(cds.valor("SERIE_NOTA").ehNulo());
        QCOMPARE(cds.valor("COD_STATUS").inteiro(), 4);
        QCOMPARE(cds.valor("COD_EMITENTE").texto(), a.emi);
        QCOMPARE(cds.valor("COD_CFOP").inteiro(), 5101);
        QCOMPARE(cds.valor("NATUREZA_OPER").texto(), QStringLiteral("VENDA"));
        QCOMPARE(cds.valor("NUMERO_DAE_ICMS").texto(), QStringLiteral("9800000009012"));
        QVERIFY(cds.valor("NUMERO_IMPRESSAO").ehNulo());
        QVERIFY(cds.valor("COD_ALIQ_BC_FRETE").ehNulo());
        QVERIFY(cds.valor("PROTOCOLO_ENVIO_CORVIX").ehNulo());
        // The header's copy of the sender's name stays empty even though the sender's row, checked
        // next, does have it.
        QVERIFY(cds.valor("DESC_REMETENTE").ehNulo());

        QCOMPARE(a.rem.cdsRemetenteNF.quantidade(), 1);
        QCOMPARE(a.rem.cdsRemetenteNF.valor("DESC_REMETENTE").texto(), QStringLiteral("QUEM ENVIA"));
        QCOMPARE(a.itens.cdsItens_Nota.quantidade(), 2);
        // The items are moved to the draft's key in the working set. Had they kept the old key,
        // saving the draft would attach them to the issued invoice.
        QCOMPARE(a.itens.cdsItens_Nota.valor("SQ_NOTA_FISCAL").texto(), nova);
        // Until the draft is saved, its items are kept in the temporary file; the two counts below
        // confirm that neither table has a row under the new key.
        QVERIFY(QFile::exists(TdmItensNota::ArquivoTemporario()));
        QCOMPARE(a.conta("NF_ITENS_NOTA", "SQ_NOTA_FISCAL = '" + nova + "'"), 0);
        QCOMPARE(a.conta("NOTA_FISCAL", "SQ_NOTA_FISCAL = '" + nova + "'"), 0);
    }

    void exclusaoCompleta()
    {
        AmbienteNotas a;
        a.d->numeros({.codEmitente = a.emi, .primeiro = 95, .ultimo = 95, .status = 2});
        a.d->numeros({.codEmitente = a.outro, .primeiro = 95, .ultimo = 95, .status = 2});
        const QString sq = a.d->nota({.codEmitente = a.emi, .numero = "000000095", .itens = 2});
        a.nf.ExcluiNotaCompleta(sq);
        QCOMPARE(contaChave(a, sq), (QList<qint64>{0, 0, 0, 0, 0}));
        // Null here means that the number row itself was deleted, not merely set free. The other
        // emitter's row of the same number has to survive with its status.
        QVERIFY(statusDoNumero(a, "000000095", a.emi).ehNulo());
        QCOMPARE(statusDoNumero(a, "000000095", a.outro).inteiro(), 2);
    }

    // A refused change of the working set goes to the standard reconcile
    // dialog (cdsNotaFiscalReconcileError); Cancelar undoes it.
    void erroAoGravarVaiAoDialogo()
    {
        AmbienteNotas a;
        const QString sq = a.d->nota({.codEmitente = a.emi, .numero = "000000097", .itens = 1});
        a.nf.AbreNotasEmitente();
        QVERIFY(a.nf.cdsNotaFiscal.localiza("SQ_NOTA_FISCAL", sq));
        const db::Valor antes = a.nf.cdsNotaFiscal.valor("NATUREZA_OPER");
        a.nf.cdsNotaFiscal.edita();
        a.nf.cdsNotaFiscal.defineValor("NATUREZA_OPER", "OUTRA");
        // This posts the edit to the working set only. The database hears of it at
        // aplicaAtualizacoes, which leaves room to delete the row in between and so make the
        // update fail.
        a.nf.cdsNotaFiscal.grava();
        a.d->executa("DELETE FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL = :SQ", {{"SQ", sq}});
        // The answer has to be queued before the update is applied, because the dialog opens and
        // is answered inside that call.
        a.roteiro.responde(dialogs::Cancelar);
        a.nf.cdsNotaFiscal.aplicaAtualizacoes();
        // Cancelar drops the pending change and does not keep it for another try: no changes
        // remain, and the field shows its earlier value again.
        QCOMPARE(a.nf.cdsNotaFiscal.quantidadeAlteracoes(), 0);
        QCOMPARE(a.nf.cdsNotaFiscal.valor("NATUREZA_OPER"), antes);
        QCOMPARE(a.roteiro.mostradas().size(), 1);
        QVERIFY2(a.roteiro.mostradas()[0].texto.startsWith("Erro ao alterar o registro (NOTA_FISCAL):"),
                 qPrintable(a.roteiro.mostradas()[0].texto));
    }

    // The number row deleted is the invoice's own: its emitter and series,
    // whoever is current. No row for it (purged, or never held by the
    // current emitter) still deletes the invoice; the current emitter's row
    // of the same number is never touched.
    void exclusaoCompletaSegueEmitente_data()
    {
        QTest::addColumn<bool>("daOutro");        // the invoice is the other emitter's
        QTest::addColumn<bool>("linhaDoDono");    // its emitter has the number row
        QTest::addColumn<bool>("linhaDoAtual");   // the current emitter has a row of that number
        QTest::newRow("do atual, sem linha (expurgada)") << false << false << true;
        QTest::newRow("do atual, sem linha de ninguém") << false << false << false;
        QTest::newRow("do outro, com linha") << true << true << true;
        QTest::newRow("do outro, sem linha") << true << false << true;
    }
    void exclusaoCompletaSegueEmitente()
    {
        QFETCH(bool, daOutro);
        QFETCH(bool, linhaDoDono);
        QFETCH(bool, linhaDoAtual);
        AmbienteNotas a;
        const QString dono = daOutro ? a.outro : a.emi;
        if (linhaDoDono)
            a.d->numeros({.codEmitente = dono, .primeiro = 96, .ultimo = 96, .status = 5});
        // This row goes to whichever emitter does not own the invoice: a.emi when the invoice is
        // the other emitter's, a.outro when it is the current one's. It is always a bystander with
        // status 2, and the deletion must leave it as it is.
        if (linhaDoAtual && (daOutro || !linhaDoDono))
            a.d->numeros({.codEmitente = daOutro ? a.emi : a.outro, .primeiro = 96, .ultimo = 96, .status = 2});
        const QString sq = a.d->nota({.codEmitente = dono, .numero = "000000096", .itens = 2});
        a.nf.ExcluiNotaCompleta(sq);
        QCOMPARE(contaChave(a, sq), (QList<qint64>{0, 0, 0, 0, 0}));
        // True in all four cases, whether the owner's row was deleted by the call or was never
        // there.
        QVERIFY(statusDoNumero(a, "000000096", dono).ehNulo());
        if (linhaDoAtual)
            QCOMPARE(statusDoNumero(a, "000000096", daOutro ? a.emi : a.outro).inteiro(), 2);
        // A missing number row is an accepted situation here, so it must not leave this error
        // entry in the log. The log is passed as the failure message so that a failing run shows
        // what was written.
        QVERIFY2(!a.log().contains("{E3656A1C-12EE-4BFF-9343-1328CBF796F0}"), qPrintable(a.log()));
    }

    // Two emitters with incomplete invoices of the same number: each gets
    // its own placeholder (keys that cannot collide, the same prefix), no
    // invoice is lost.
    void reparoMesmoNumeroDoisEmitentes()
    {
        AmbienteNotas a;
        QStringList chaves;
        // Both emitters get the same broken invoice, number 30 without a recipient. A placeholder
        // key made from the number alone would be equal for the two, and the second insert would
        // fail.
        for (const QString &emi : {a.emi, a.outro}) {
            a.d->numeros({.codEmitente = emi, .primeiro = 30, .ultimo = 30, .status = 2});
            const QString sq = a.d->nota({.codEmitente = emi, .numero = "000000030", .itens = 1});
            a.d->executa("DELETE FROM NF_DESTINATARIO WHERE SQ_NOTA_FISCAL = :SQ", {{"SQ", sq}});
            chaves << sq;
        }
        // A claim left by a terminal that died goes back to free on the way.
        a.d->numeros({.codEmitente = a.emi, .primeiro = 32, .ultimo = 32, .status = -12345});
        // The same number in another series is another, complete invoice.
        const QString outraSerie = a.d->nota({.codEmitente = a.emi, .numero = "000000030", .serie = "2", .itens = 1});
        a.d.reset();
        QVERIFY(a.nf.CorrigeNotasIncompletas());
        a.d.emplace(a.p);
        for (const QString &sq : chaves)
            QCOMPARE(a.conta("NOTA_FISCAL", "SQ_NOTA_FISCAL = '" + sq + "'"), 0);
        // Status 7 keeps the intact invoice of series 2 out of the list, leaving only the
        // placeholders.
        const QStringList subst = a.d->coluna("SELECT SQ_NOTA_FISCAL FROM NOTA_FISCAL WHERE NUMERO_NOTA = '000000030' "
                                              "AND COD_STATUS = 7 ORDER BY COD_EMITENTE");
        QCOMPARE(subst.size(), 2);
        QVERIFY(subst[0] != subst[1]);
        for (const QString &chave : subst) {
            // The shared prefix with the number takes 33 of the 40 characters allowed, so at most
            // seven are left for whatever makes the two keys differ.
            QVERIFY2(chave.startsWith("XXXXXXXX-XXXX-XXXX-XXXX-000000030") && chave.size() <= 40, qPrintable(chave));
            QCOMPARE(contaChave(a, chave), (QList<qint64>{1, 1, 1, 1, 1}));
        }
        // Two for the current emitter: the placeholder of series 1 and the untouched invoice of
        // series 2. The other emitter has just its placeholder.
        QCOMPARE(a.conta("NOTA_FISCAL", "NUMERO_NOTA = '000000030' AND COD_EMITENTE = '" + a.emi + "'"), 2);
        QCOMPARE(a.conta("NOTA_FISCAL", "NUMERO_NOTA = '000000030' AND COD_EMITENTE = '" + a.outro + "'"), 1);
        QCOMPARE(statusDoNumero(a, "000000030", a.emi).inteiro(), 7);
        QCOMPARE(statusDoNumero(a, "000000030", a.outro).inteiro(), 7);
        QCOMPARE(statusDoNumero(a, "000000032", a.emi).inteiro(), 1);
        QCOMPARE(contaChave(a, outraSerie), (QList<qint64>{1, 1, 1, 1, 1}));
    }

    // A placeholder that cannot be written leaves the invoice and its number
    // as they were (nothing committed after the error), and the walk stops.
    void reparoComFalhaNaoPerdeNota()
    {
        AmbienteNotas a;
        a.d->numeros({.codEmitente = a.emi, .primeiro = 31, .ultimo = 31, .status = 2});
        const QString sq = a.d->nota({.codEmitente = a.emi, .numero = "000000031", .itens = 2});
        a.d->executa("DELETE FROM NF_TRANSPORTADOR WHERE SQ_NOTA_FISCAL = :SQ", {{"SQ", sq}});
        // The trigger refuses only the placeholder's item, recognised by its description, so the
        // ordinary items created by the tests are not affected. The failure comes in the middle of
        // the replacement, which shows that the steps are undone together.
        a.falhaQuando("NF_ITENS_NOTA", "BEFORE INSERT", "NEW.DESC_ITEM = '[ITEM NOTA] INVÁLIDO'");
        a.d.reset();
        // The answer is still true although the replacement failed: it says that the repair was
        // able to run, not that each invoice was repaired. A caller that needs to know about
        // failures has to look at the log.
        QVERIFY(a.nf.CorrigeNotasIncompletas());
        a.d.emplace(a.p);
        QCOMPARE(contaChave(a, sq), (QList<qint64>{1, 1, 1, 2, 0}));
        QCOMPARE(a.conta("NOTA_FISCAL", "COD_STATUS = 7"), 0);
        QCOMPARE(statusDoNumero(a, "000000031", a.emi).inteiro(), 2);
        QVERIFY(a.log().contains("{708D559B-52C5-48A9-A2CC-0096C02FB432}"));
    }

    // Restore: a header with a number goes in under its key unless its
    // emitter has a valid invoice of that number or the key exists; what it
    // brings is kept, its checksum is made afresh, party copies and the
    // cancellation date are not restored.
    void restauracao()
    {
        AmbienteNotas a;
        const QString placeholder = "XXXXXXXX-XXXX-XXXX-XXXX-000000080";
        a.d->nota({.codEmitente = a.emi, .numero = "000000080", .status = 7, .copias = false, .chave = placeholder});
        a.d->nota({.codEmitente = a.emi, .numero = "000000081", .status = 2});

        const QString nova80 = DadosTeste::novoGuid();
        const QString nova81 = DadosTeste::novoGuid();
        const QString nova82 = DadosTeste::novoGuid();
        const QString rascunho = DadosTeste::novoGuid();
        // Builds a packet row with values that have to survive, such as the print count and the
        // protocol, and others that must not: a false checksum, a sender's name and a cancellation
        // date.
        auto linha = [&](const QString &sq, const QString &numero, int status) {
            return LinhaPacote{{"SQ_NOTA_FISCAL", sq}, {"NUMERO_NOTA", numero}, {"SERIE_NOTA", "1"},
                               {"COD_EMITENTE", a.emi}, {"COD_STATUS", status}, {"NUMERO_IMPRESSAO", 4},
                               {"VERSAO", "1.02.03"}, {"PROTOCOLO_ENVIO_CORVIX", "PRT9"},
                               {"DATA_HORA_PROTOCOLO", QDateTime(QDate(2023, 8, 1), QTime(9, 15, 30))},
                               {"COD_ALIQ_BC_FRETE", 52}, {"COD_ALIQ_BC_CRED_PRES_FRETE", 53},
                               {"VLR_TOTAL_VEK", db::Decimal{123456, 4}}, {"URXCRC", "ADULTERADO"},
                               {"DESC_REMETENTE", "IGNORADO"}, {"DATA_CANCELAMENTO_ONLINE", QDate(2023, 8, 2)}};
        };
        // Of the five rows two go in: 80, whose number is held only by a placeholder, and 82,
        // whose number is unused. Row 81 meets a valid invoice, the draft has no number, and the
        // last row's key is already in the table.
        const LinhasPacote linhas{linha(nova80, "000000080", 5), linha(nova81, "000000081", 5),
                                  linha(nova82, "000000082", 5), linha(rascunho, "", 4),
                                  linha(placeholder, "000000080", 7)};
        packet::Pacote pacote;
        pacote.tabela = "NOTA_FISCAL";
        // The column types are derived from the first row's values, with text as the default. That
        // works because all rows come from the same function and so have the same names and kinds
        // of value.
        for (const auto &[nome, v] : linhas[0].pares()) {
            db::Tipo t = db::Tipo::VarChar;
            int escala = 0;
            if (v.ehInteiro())
                t = db::Tipo::Integer;
            else if (v.ehDecimal())
                t = db::Tipo::Numeric, escala = 4;
            else if (v.ehDataHora())
                t = db::Tipo::Timestamp;
            else if (v.ehData())
                t = db::Tipo::Date;
            pacote.colunas.append({.nome = nome, .tipo = t, .tamanho = 0, .escala = escala});
        }
        for (const LinhaPacote &l : linhas) {
            QList<db::Valor> v;
            for (const auto &c : pacote.colunas)
                v << l.value(c.nome);
            pacote.linhas << v;
        }
        const QString arquivo = a.p.pasta() + "/Nota_Fiscal.xml";
        pacote.grava(arquivo);
        const auto registro = backup::TabelaRegistrada("Nota_Fiscal");
        QVERIFY(registro.has_value());
        QVERIFY(registro->restaura(arquivo));

        QCOMPARE(a.conta("NOTA_FISCAL", "SQ_NOTA_FISCAL = '" + nova80 + "'"), 1); // a placeholder does not count
        QCOMPARE(a.conta("NOTA_FISCAL", "SQ_NOTA_FISCAL = '" + nova81 + "'"), 0);
        QCOMPARE(a.conta("NOTA_FISCAL", "SQ_NOTA_FISCAL = '" + rascunho + "'"), 0);
        // Two invoices were there before and two came in, 80 and 82. The total also catches a row
        // inserted under an unexpected key.
        QCOMPARE(a.conta("NOTA_FISCAL"), 4);
        // Unlike a new invoice, whose print count, protocol and version start afresh, a restored
        // one keeps those of the packet: four prints, version 1.02.03 and protocol PRT9.
        QCOMPARE(a.valor("SELECT NUMERO_IMPRESSAO || '|' || VERSAO || '|' || PROTOCOLO_ENVIO_CORVIX || '|' || "
                         "COD_ALIQ_BC_FRETE || '|' || COD_ALIQ_BC_CRED_PRES_FRETE || '|' || COD_STATUS "
                         "FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL = :SQ",
                         {{"SQ", nova82}})
                     .texto(),
                 QStringLiteral("4|1.02.03|PRT9|52|53|5"));
        QCOMPARE(a.cabecalho(nova82, "DATA_HORA_PROTOCOLO").dataHora(), QDateTime(QDate(2023, 8, 1), QTime(9, 15, 30)));
        QCOMPARE(a.cabecalho(nova82, "VLR_TOTAL_VEK").decimal(4).escalado, 123456);
        QVERIFY(a.cabecalho(nova82, "DESC_REMETENTE").ehNulo());
        QVERIFY(a.cabecalho(nova82, "DATA_CANCELAMENTO_ONLINE").ehNulo());
        // The packet said "ADULTERADO", so a valid checksum here can only have been recalculated
        // from the restored row.
        QVERIFY(crcNota(a, nova82));

        // The export side of the entry: every header of every emitter.
        a.d->nota({.codEmitente = a.outro, .numero = "000000083"});
        const packet::Pacote exportado = registro->exporta();
        // The four headers left by the restore plus the other emitter's new one. The cancellation
        // date is exported even though the restore does not bring it back.
        QCOMPARE(exportado.quantidade(), 5);
        QVERIFY(exportado.indice("DATA_CANCELAMENTO_ONLINE") >= 0);
    }

    // Within a unit of work the valid headers are read once; the headers'
    // restore forgets the reading; outside a unit each call reads afresh.
    void notasValidasLidasUmaVez()
    {
        namespace r = vek::restauracao;
        AmbienteNotas a;
        const QString sq1 = a.d->nota({.codEmitente = a.emi, .numero = "000000095"});
        const QString sq2 = DadosTeste::novoGuid();
        {
            // The inner block sets the life of the unit of work: readings are shared inside it,
            // and after it closes the last check has to read the table again.
            UnidadeTrabalho u(a.dm);
            QVERIFY(r::notasValidas(a.dm).contains(r::chave({"000000095", sq1})));
            // Changes the status behind the store's back, inside the unit's own transaction. A
            // fresh reading would no longer count this invoice as valid, so finding it just below
            // proves that the earlier reading was reused.
            db::Consulta q(u.transacao(), "UPDATE NOTA_FISCAL SET COD_STATUS = 7 WHERE SQ_NOTA_FISCAL = :SQ");
            q.define("SQ", sq1);
            q.executa();
            QVERIFY(r::notasValidas(a.dm).contains(r::chave({"000000095", sq1}))); // the reading kept
            packet::Pacote pacote;
            for (const char *c : {"SQ_NOTA_FISCAL", "NUMERO_NOTA", "SERIE_NOTA", "COD_EMITENTE"})
                pacote.colunas.append({.nome = QLatin1String(c), .tipo = db::Tipo::VarChar});
            pacote.colunas.append({.nome = "COD_STATUS", .tipo = db::Tipo::Integer});
            pacote.linhas << QList<db::Valor>{sq2, "000000096", "1", a.emi, 5};
            const QString arquivo = a.p.pasta() + "/Nota_Fiscal.xml";
            pacote.grava(arquivo);
            // Restoring headers changes which invoices are valid, so it has to discard the kept
            // reading. The next call then sees both the restored number 96 and the status 7 given
            // to 95 by the direct update.
            QVERIFY(backup::TabelaRegistrada("Nota_Fiscal")->restaura(arquivo));
            const QSet<QString> depois = r::notasValidas(a.dm);
            QVERIFY(depois.contains(r::chave({"000000096", sq2})));
            QVERIFY(!depois.contains(r::chave({"000000095", sq1})));
            u.confirma();
        }
        // Outside a unit nothing is kept, so an invoice created after the earlier calls is found
        // at once.
        const QString sq3 = a.d->nota({.codEmitente = a.emi, .numero = "000000097"});
        QVERIFY(r::notasValidas(a.dm).contains(r::chave({"000000097", sq3})));
    }

    // Restored from a backup's folder, a header takes its parties' names
    // from the copies' packet beside it (never from its own packet); a name
    // wider than the header's column is left for the fill after the copies.
    void restauracaoComCopiasAoLado()
    {
        AmbienteNotas a;
        // A folder of its own, because the restore looks for the parties' packets next to the
        // header's file.
        const QString pasta = a.p.pasta() + "/bkp";
        QVERIFY(QDir().mkpath(pasta));
        auto grava = [&](const QString &arquivo, const LinhasPacote &linhas) {
            packet::Pacote pacote;
            for (const auto &[nome, v] : linhas[0].pares())
                pacote.colunas.append({.nome = nome, .tipo = v.ehInteiro() ? db::Tipo::Integer : db::Tipo::VarChar});
            for (const LinhaPacote &l : linhas) {
                QList<db::Valor> v;
                for (const auto &c : pacote.colunas)
                    v << l.value(c.nome);
                pacote.linhas << v;
            }
            pacote.grava(pasta + "/" + arquivo);
        };
        const QString curto = DadosTeste::novoGuid();
        const QString largo = DadosTeste::novoGuid();
        // The header's packet has a sender's name too, different from the one in the copies'
        // packet, so the result shows which of the two was used.
        auto cabecalho = [&](const QString &sq, const QString &numero) {
            return LinhaPacote{{"SQ_NOTA_FISCAL", sq}, {"NUMERO_NOTA", numero}, {"SERIE_NOTA", "1"},
                               {"COD_EMITENTE", a.emi}, {"COD_STATUS", 5}, {"DESC_REMETENTE", "DO CABEÇALHO"}};
        };
        grava("Nota_Fiscal.xml", {cabecalho(curto, "000000090"), cabecalho(largo, "000000091")});
        auto copia = [&](const QString &sq, const QString &numero, const QString &nome) {
            return LinhaPacote{{"SQ_NOTA_FISCAL", sq}, {"NUMERO_NOTA", numero}, {"SERIE_NOTA", "1"},
                               {"DESC_REMETENTE", nome}, {"CPF_CNPJ", "11444777000161"}};
        };
        // The second name has 600 letters, more than the header's column can take. Its row is
        // otherwise normal, to show that only the name is held back.
        grava("RemententeNF.xml", {copia(curto, "000000090", "REMETENTE DO PACOTE"),
                                   copia(largo, "000000091", QString(600, u'N'))});

        const auto registro = backup::TabelaRegistrada("Nota_Fiscal");
        QVERIFY(registro.has_value());
        QVERIFY(registro->restaura(pasta + "/Nota_Fiscal.xml"));
        QCOMPARE(a.cabecalho(curto, "DESC_REMETENTE").texto(), QStringLiteral("REMETENTE DO PACOTE"));
        QCOMPARE(a.cabecalho(curto, "REMETENTE_CPF_CNPJ").texto(), QStringLiteral("11444777000161"));
        // No recipients' packet was written to the folder, so this name stays null. A missing
        // packet does not stop the restore.
        QVERIFY(a.cabecalho(curto, "DESC_DESTINATARIO").ehNulo());
        QVERIFY(a.cabecalho(largo, "DESC_REMETENTE").ehNulo());
        // Each value is judged separately: the name was too wide and stayed null, yet the document
        // number from the same copy was still taken.
        QCOMPARE(a.cabecalho(largo, "REMETENTE_CPF_CNPJ").texto(), QStringLiteral("11444777000161"));
        QVERIFY(crcNota(a, curto));
        QVERIFY(crcNota(a, largo));
    }

    void filtros_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<int>("quantidade");
        // Modes 0 and 5 both give 6, but from different invoices. Mode 0 takes the current
        // emitter's five numbered ones and its draft; mode 5 leaves the draft out and takes in the
        // other emitter's invoice.
        QTest::newRow("0 emitente") << 0 << 6;
        QTest::newRow("1 número e série") << 1 << 1;
        QTest::newRow("2 emitidas e canceladas") << 2 << 2;
        QTest::newRow("3 consulta") << 3 << 5;
        QTest::newRow("4 transmitidas") << 4 << 3;
        QTest::newRow("5 numeradas de todos") << 5 << 6;
    }
    void filtros()
    {
        QFETCH(int, modo);
        QFETCH(int, quantidade);
        AmbienteNotas a;
        // Incremented before use, so the numbers run from 11 to 15 for statuses 2, 3, 5, 6 and 9.
        // The number 000000013 asked for in mode 1 is thus the transmitted invoice.
        int n = 10;
        for (int status : {2, 3, 5, 6, 9})
            a.d->nota({.codEmitente = a.emi, .numero = DadosTeste::numero9(++n), .status = status});
        a.d->nota({.codEmitente = a.emi, .numero = "", .status = 4});
        a.d->nota({.codEmitente = a.outro, .numero = "000000011", .status = 2});
        // The same number and series are passed in every mode, though only mode 1 narrows the list
        // down to them; the other expected counts show that they do not restrict the result there.
        a.nf.FiltraNotas(modo, "000000013", "1");
        QCOMPARE(a.nf.cdsNotaFiscal.quantidade(), quantidade);
    }

    void consultas()
    {
        AmbienteNotas a;
        const QString emitida = a.d->nota({.codEmitente = a.emi, .numero = "000000001", .status = 2});
        a.d->nota({.codEmitente = a.emi, .numero = "000000002", .status = 7});
        a.d->nota({.codEmitente = a.emi, .numero = "000000003", .status = 5});
        a.d->nota({.codEmitente = a.outro, .numero = "000000004", .status = 2});
        a.d->nota({.codEmitente = a.emi, .numero = "", .status = 4});
        QVERIFY(a.nf.ExisteNotaNumero("000000001"));
        // A placeholder in status 7 does not count as an existing invoice. It is what
        // ExisteNotaNaoRecuperavel looks for below, so the two questions give opposite answers for
        // this number.
        QVERIFY(!a.nf.ExisteNotaNumero("000000002"));
        QVERIFY(!a.nf.ExisteNotaNumero("000000004")); // another emitter's
        QVERIFY(a.nf.ExisteNotaValida("000000001", emitida));
        // The right number with another key is not enough; number and key have to belong to the
        // same invoice.
        QVERIFY(!a.nf.ExisteNotaValida("000000001", DadosTeste::novoGuid()));
        QVERIFY(a.nf.ExisteNotaNaoRecuperavel("000000002"));
        QVERIFY(!a.nf.ExisteNotaNaoRecuperavel("000000003"));
        // With 1 the question is about the current emitter only, with 0 it covers all emitters.
        QVERIFY(a.nf.ExistemNotasPendentes(1));
        QCOMPARE(a.nf.ContaNotasEmitidas(), 3);
        QString numero, versao;
        a.nf.ObtemNumeroNota(emitida, numero);
        QCOMPARE(numero, QStringLiteral("000000001"));
        a.nf.ObtemVersaoNota("000000001", versao);
        QCOMPARE(versao, QStringLiteral("1.04.01"));
        QCOMPARE(a.nf.ObtemAliquota(4), Money::deEscalado(175000));
        a.nf.AbreNotasExportarXML();
        auto &exportar = a.nf.cdsNotaFiscalExportarXML;
        // Only the transmitted invoice is listed for export. The issued ones, the placeholder and
        // the draft are left out.
        QCOMPARE(exportar.quantidade(), 1);
        QCOMPARE(exportar.valor("NUMERO_NOTA").texto(), QStringLiteral("000000003"));
        QCOMPARE(exportar.valor("SELECAO").texto(), QStringLiteral("false"));
        QCOMPARE(exportar.campo("SELECAO").rotulo, QStringLiteral("[ X ]"));
        QCOMPARE(exportar.valor("DESC_STATUS").texto(), QStringLiteral("TRANSMITIDA"));
        // The ticks: kept by key, shown in SELECAO, never a pending change,
        // forgotten when the list closes.
        a.nf.MarcaNotaExportar(0, true);
        QCOMPARE(exportar.valor("SELECAO").texto(), QStringLiteral("true"));
        QVERIFY(a.nf.NotaExportarMarcada(exportar.valor("SQ_NOTA_FISCAL").texto()));
        // SELECAO is shown in the list but is not invoice data. If a tick counted as a change,
        // applying updates would try to write it to the database.
        QCOMPARE(exportar.quantidadeAlteracoes(), 0);
        // Opening the list again closes it first, which forgets the ticks; an old selection cannot
        // reach a later export.
        a.nf.AbreNotasExportarXML();
        QVERIFY(a.nf.NotasExportarMarcadas().isEmpty());
        QCOMPARE(exportar.valor("SELECAO").texto(), QStringLiteral("false"));
        a.d->executa("UPDATE GRUPOS_PRODUTOS SET EXIGE_GTA = 1, EXIGE_LICENCA_AMBIENTAL = 0 WHERE COD_GRUPO = 1");
        QCOMPARE(a.nf.ExigeGTA(1), 1);
        QCOMPARE(a.nf.ExigeLicencaAmbiental(1), 0);

        // The other emitter has its own issued invoice, number 4, so the answer is still yes after
        // the switch. Once the update turns all invoices in status 2 into 5, none is pending even
        // when all emitters are asked about.
        a.dm.SetCodEmitenteAtual(a.outro);
        QVERIFY(a.nf.ExistemNotasPendentes(1));
        a.d->executa("UPDATE NOTA_FISCAL SET COD_STATUS = 5 WHERE COD_STATUS = 2");
        QVERIFY(!a.nf.ExistemNotasPendentes(0));
    }

    // The user's cancellation of a range reaches the invoices of the numbers
    // it took, through this store.
    void cancelamentoDeFaixa()
    {
        AmbienteNotas a;
        a.d->numeros({.codEmitente = a.emi, .primeiro = 100, .ultimo = 102});
        // Only 101 of the range 100 to 102 has an invoice, so the cancellation also has to cope
        // with numbers that have none.
        const QString sobra = a.d->nota({.codEmitente = a.emi, .numero = "000000101", .status = 2});
        QVERIFY(a.seq.CancelaFaixa("100", "102", "", ""));
        // The invoice gets the same treatment as in AtualizaStatusNota with a blank date: status
        // 9, the test clock's day as cancellation date, and a new checksum, since the status is
        // protected.
        QCOMPARE(a.cabecalho(sobra, "COD_STATUS").inteiro(), 9);
        QCOMPARE(a.cabecalho(sobra, "DATA_CANCELAMENTO_ONLINE").data(), QDate(2023, 9, 4));
        QVERIFY(crcNota(a, sobra));
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so its generated
// moc code has to be included after it, below.
QTEST_MAIN(TestNotaFiscal)
#include "test_notafiscal.moc"
