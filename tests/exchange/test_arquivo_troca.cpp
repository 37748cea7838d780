// The exchange file of one invoice: envelope, integrity value, body, value
// forms and code mappings, escaping, names.
#include "AmbienteArquivosTroca.h"
#include "Golden.h"
#include "exchange/VEKGeraXMLNotaFiscal.h"
#include "exchange/VEKManipula_XML.h"
#include "platform/text/FormatoBr.h"
#include "platform/xmlfile/DocumentoXml.h"
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace vek;
using namespace testes;
using db::Valor;

namespace {

// A file that cannot be opened reads as empty bytes, so the content checks that follow report the
// failure.
QByteArray le(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The body of an invoice row with some columns changed, parsed.
LinhaXML linhaBase()
{
    // The base is an outgoing sale, so the sender pays the DAE and its state registration
    // identifies it. The table in mapeamentos_data relies on these values: rows that change
    // nothing check what this base alone produces, so editing a value here can alter several
    // expected results.
    LinhaXML l;
    l.insert("NUMERO_NOTA", QStringLiteral("000000007"));
    l.insert("SERIE_NOTA", QStringLiteral("1"));
    l.insert("COD_STATUS", 2);
    l.insert("COD_TIPO_REQUERENTE", 2);
    l.insert("TIPO_NOTA", QStringLiteral("SAÍDA"));
    l.insert("NATUREZA_OPER", QStringLiteral("VENDA"));
    // One day after the emission date passed to MontaTextoNota, which lets the due date row tell
    // the two dates apart.
    l.insert("DATA_SAIDA_ENTRADA", QDate(2023, 9, 5));
    l.insert("REM_IE", QStringLiteral("123456789"));
    l.insert("REM_CPF_CNPJ", QStringLiteral("11444777000161"));
    l.insert("REM_MUNICIPIO", QStringLiteral("46 - VILA VELMORA"));
    l.insert("DEST_CPF_CNPJ", QStringLiteral("52998224725"));
    l.insert("TRANSP_CPF_CNPJ", QStringLiteral("11444777000161"));
    l.insert("NUMERO_DAE_ICMS", QStringLiteral("9800000000072"));
    return l;
}

// Turns the text of a table cell into a typed value by its prefix, since the mapping treats
// numbers, text and null differently. Text without a prefix stays text, and an empty cell is an
// empty string, which is distinct from the word nulo.
Valor valorDe(const QString &s)
{
    if (s.startsWith(QLatin1String("i:")))
        return Valor(qint64(s.mid(2).toLongLong()));
    if (s.startsWith(QLatin1String("d:"))) {
        // Reads Brazilian notation into an integer scaled by 10^4: "150,5" becomes 1505000 with
        // scale 4. Text that does not parse silently becomes 0, so a typo in the table shows up as
        // a zero amount.
        const auto n = text::leNumero(s.mid(2), 4);
        return Valor(db::Decimal{n.value_or(0), 4});
    }
    if (s == QLatin1String("nulo"))
        return Valor();
    return Valor(s);
}

// Marks rows where the element must be missing altogether, as opposed to present with empty text,
// which is written "".
const QString kAusente = QStringLiteral("<ausente>");

} // namespace

// Tests share only the engine prepared in initTestCase. Those that need a database create their
// own environment, so rows, files and the clock do not carry over between them. The class is
// defined in a .cpp file, which is why the generated moc file is included at the end.
class TestArquivoTroca : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { preparaMotorTestes(); }

    // The file of a fully filled invoice, byte for byte: envelope with the
    // emitter's CNPJ, the program version and the dates, parties with
    // their addresses, two items, transport, volumes and the DAE; the
    // integrity value is the SHA-1 of the file without it; an outside
    // parser reads it.
    void arquivoCompleto()
    {
        AmbienteArquivosTroca a;
        a.notaCompleta(QStringLiteral("000000001"));
        a.gera.AbreNotaFiscal(QStringLiteral("000000001"));
        QVERIFY(a.gera.TemNota());
        // Checked before generating, so a wrong fixture fails here and not as a large difference
        // against the golden file.
        QCOMPARE(a.gera.ItensNota().size(), 2);
        TGeraXMLNotaFiscal g(&a.gera);
        QString arquivo;
        g.GeraXMLNota(true, a.p.pasta(), arquivo);
        // The environment's clock stands at 2023-09-04 10:30:00.000, so the name is the number, an
        // underscore, the date 20230904, the time 103000 and the milliseconds 000.
        QCOMPARE(arquivo, a.p.pasta() + QStringLiteral("/VEK000000001_20230904103000000.xml"));
        const QByteArray bytes = le(arquivo);

        comparaGolden(bytes, QStringLiteral("golden/nota_completa.xml"));
        // The comparison macros inside comparaGolden return from that helper only. Without this
        // check the test would continue after a mismatch and bury the first failure under later
        // ones.
        if (QTest::currentTestFailed())
            return;

        // The envelope is checked apart from the golden file because that file can be rewritten
        // from the output; these lines still hold the encoding declaration and the CR LF line ends
        // fixed.
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<arquivo>\r\n"));
        QVERIFY(bytes.endsWith("</arquivo>\r\n"));
        QVERIFY(bytes.contains("DESTINAT\xC1RIO DE TESTE")); // Á as one ISO-8859-1 byte
        QVERIFY(VerificaIntegridade(bytes));
        QVERIFY(xmllintAceita(bytes));
        const xml::Elemento raiz = xml::le(bytes);
        QStringList ordem;
        for (const auto *e : raiz.filho(QStringLiteral("cabecalho"))->elementos())
            ordem << e->nome();
        // Element order matters as well as presence, so the names are gathered in document order
        // and compared as a list.
        QCOMPARE(ordem, (QStringList{"tipo_identificador", "identificador", "tipo_arquivo", "versao_programa_gerador",
                                     "periodo_referencia", "substituicao", "protocolo", "complemento",
                                     "verificador_integridade"}));
        // SHA-1 has 20 bytes, written as 40 hexadecimal digits; the pattern also requires upper
        // case.
        QCOMPARE(raiz.textoEm("cabecalho/verificador_integridade").size(), 40);
        QVERIFY(QRegularExpression("^[0-9A-F]{40}$").match(raiz.textoEm("cabecalho/verificador_integridade")).hasMatch());

        // A changed byte is caught.
        QByteArray alterado = bytes;
        // One digit changes and the length stays the same, while the stored integrity value
        // remains the old one, so the recomputed value no longer matches. If the searched text
        // were absent, nothing would be replaced and the next check would fail.
        alterado.replace("<vekOrigem>000000001<", "<vekOrigem>000000002<");
        QVERIFY(!VerificaIntegridade(alterado));
    }

    // An invoice text that is not well-formed raises, and neither leaves a
    // file under the name nor touches the file already there.
    void gravacaoInteiraOuNenhuma()
    {
        AmbienteArquivosTroca a;
        TInfCabecalho cab;
        cab.TipoArquivo = kTipoArquivoVEK;
        const QString novo = a.p.pasta() + QStringLiteral("/VEKNOVO.xml");
        // The inner element is left unclosed, so the error must come up before anything appears
        // under the final name.
        QVERIFY_THROWS_EXCEPTION(xml::ErroXml, GravaArquivoXML(novo, cab, QStringLiteral("<vek><a></vek>"), false));
        QVERIFY(!QFile::exists(novo));
        const QString existente = a.p.pasta() + QStringLiteral("/VEKVELHO.xml");
        // The last argument asks for the success message. This is the one call here that passes
        // true, so exactly one message is expected. The valid file it writes is then the one the
        // failing call must leave alone.
        QVERIFY(GravaArquivoXML(existente, cab, QStringLiteral("<vek></vek><dae></dae>"), true));
        QCOMPARE(a.roteiro.mostradas().size(), 1);
        QCOMPARE(a.roteiro.mostradas().first().texto, QStringLiteral("ARQUIVO GERADO COM SUCESSO!"));
        const QByteArray antes = le(existente);
        QVERIFY(VerificaIntegridade(antes));
        // A bare ampersand is not well-formed XML. Comparing the bytes afterwards shows that the
        // old file was neither truncated nor replaced.
        QVERIFY_THROWS_EXCEPTION(xml::ErroXml, GravaArquivoXML(existente, cab, QStringLiteral("<vek>&</vek>"), false));
        QCOMPARE(le(existente), antes);
        // The listing also reveals leftovers: any stray file matching VEK*.xml, from either failed
        // write, would appear next to the valid one.
        QCOMPARE(QDir(a.p.pasta()).entryList({"VEK*.xml"}, QDir::Files), QStringList{"VEKVELHO.xml"});
    }

    void identificacaoEmitente_data()
    {
        // Types 0 and 3 are identified by CPF, 1 by state registration and 2, 4 and 5 by CNPJ. The
        // values 6 and -1 lie just outside the known range on both sides and must give empty
        // results.
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("tipoId");
        QTest::addColumn<QString>("id");
        QTest::newRow("0") << 0 << "CPF" << "52998224725";
        QTest::newRow("1") << 1 << "IEPR" << "123456789";
        QTest::newRow("2") << 2 << "CNPJ" << "11222333000181";
        QTest::newRow("3") << 3 << "CPF" << "52998224725";
        QTest::newRow("4") << 4 << "CNPJ" << "11222333000181";
        QTest::newRow("5") << 5 << "CNPJ" << "11222333000181";
        QTest::newRow("6") << 6 << "" << "";
        QTest::newRow("-1") << -1 << "" << "";
    }
    void identificacaoEmitente()
    {
        QFETCH(int, tipo);
        QFETCH(QString, tipoId);
        QFETCH(QString, id);
        // Both outputs start as "x", so the rows for unknown types prove that the function clears
        // them and does not merely leave them untouched.
        QString t = QStringLiteral("x"), i = QStringLiteral("x");
        IdentificacaoEmitente(tipo, QStringLiteral("52998224725"), QStringLiteral("123456789"),
                              QStringLiteral("11222333000181"), t, i);
        QCOMPARE(t, tipoId);
        QCOMPARE(i, id);
    }

    // Value forms and code mappings of the body, one column change at a time.
    void mapeamentos_data()
    {
        QTest::addColumn<QString>("mudancas"); // COLUNA=valor|COLUNA=valor (i: integer, d: decimal, nulo)
        QTest::addColumn<QString>("caminho");  // from vek's parent (dados)
        QTest::addColumn<QString>("esperado"); // <ausente>: no such element

        // Status 2 maps to 1 and 3 stays 3, while status 5 has no counterpart and omits the whole
        // element, not just its id.
        QTest::newRow("situação emitida") << "COD_STATUS=i:2" << "vek/situacao/id" << "1";
        QTest::newRow("situação cancelada") << "COD_STATUS=i:3" << "vek/situacao/id" << "3";
        QTest::newRow("situação transmitida") << "COD_STATUS=i:5" << "vek/situacao" << kAusente;
        // The requester codes are reordered, not copied: 1, 2, 3, 4 and 5 become 0, 3, 1, 2 and 5.
        // Code 0 drops the element.
        QTest::newRow("requerente 0") << "COD_TIPO_REQUERENTE=i:0" << "vek/tipoRequerente" << kAusente;
        QTest::newRow("requerente 1") << "COD_TIPO_REQUERENTE=i:1" << "vek/tipoRequerente/id" << "0";
        QTest::newRow("requerente 2") << "COD_TIPO_REQUERENTE=i:2" << "vek/tipoRequerente/id" << "3";
        QTest::newRow("requerente 3") << "COD_TIPO_REQUERENTE=i:3" << "vek/tipoRequerente/id" << "1";
        QTest::newRow("requerente 4") << "COD_TIPO_REQUERENTE=i:4" << "vek/tipoRequerente/id" << "2";
        QTest::newRow("requerente 5") << "COD_TIPO_REQUERENTE=i:5" << "vek/tipoRequerente/id" << "5";
        QTest::newRow("entrada") << "TIPO_NOTA=ENTRADA" << "vek/tipo/id" << "2";
        QTest::newRow("saída") << "TIPO_NOTA=SAÍDA" << "vek/tipo/id" << "1";
        // An unknown or empty freight payer keeps the element with an empty id. The match is
        // case-sensitive, so "outros" in lower case counts as unknown.
        QTest::newRow("frete vazio") << "TRANSP_FRETE_POR_CONTA=" << "vek/fretePorConta/id" << "";
        QTest::newRow("frete remetente") << "TRANSP_FRETE_POR_CONTA=REMETENTE" << "vek/fretePorConta/id" << "1";
        QTest::newRow("frete destinatário") << "TRANSP_FRETE_POR_CONTA=DESTINATÁRIO" << "vek/fretePorConta/id" << "2";
        QTest::newRow("frete outros") << "TRANSP_FRETE_POR_CONTA=OUTROS" << "vek/fretePorConta/id" << "3";
        QTest::newRow("frete minúsculo") << "TRANSP_FRETE_POR_CONTA=outros" << "vek/fretePorConta/id" << "";
        // Unlike the freight payer, an empty transport type has a code of its own, 0.
        QTest::newRow("transporte vazio") << "TRANSP_TIPO=" << "vek/tipoTransporte/id" << "0";
        QTest::newRow("transporte próprio") << "TRANSP_TIPO=PRÓPRIO" << "vek/tipoTransporte/id" << "1";
        QTest::newRow("transporte próprio/outros") << "TRANSP_TIPO=PRÓPRIO / OUTROS" << "vek/tipoTransporte/id" << "2";
        QTest::newRow("transporte terceiros") << "TRANSP_TIPO=DE TERCEIROS" << "vek/tipoTransporte/id" << "3";
        QTest::newRow("transporte tangido") << "TRANSP_TIPO=TANGIDO" << "vek/tipoTransporte/id" << "4";
        QTest::newRow("dest pf") << "DEST_TIPO_ID=PESSOA FÍSICA" << "vek/tipoDestinatario/id" << "0";
        QTest::newRow("dest pj não inscrita") << "DEST_TIPO_ID=PESSOA JURÍDICA NÃO INSCRITA EM VELMORA"
                                              << "vek/tipoDestinatario/id" << "1";
        QTest::newRow("dest produtor") << "DEST_TIPO_ID=PRODUTOR RURAL PESSOA FÍSICA" << "vek/tipoDestinatario/id" << "2";
        QTest::newRow("dest pj inscrita") << "DEST_TIPO_ID=PESSOA JURÍDICA INSCRITA EM VELMORA"
                                          << "vek/tipoDestinatario/id" << "3";
        QTest::newRow("dest mei") << "DEST_TIPO_ID=MICROEMPREENDEDOR INDIVIDUAL (MEI)" << "vek/tipoDestinatario/id" << "5";
        // A recipient type outside the list removes the element; it does not fall back to code 0,
        // which would mean an individual.
        QTest::newRow("dest outro") << "DEST_TIPO_ID=ESTRANGEIRO" << "vek/tipoDestinatario" << kAusente;
        QTest::newRow("flag sim") << "DESTI_IND_COOP=SIM" << "vek/destIndustriaCooperativa" << "1";
        QTest::newRow("flag não") << "DESTI_IND_COOP=NÃO" << "vek/destIndustriaCooperativa" << "0";
        // A null flag reads as no, so the element carries 0 and is not left empty.
        QTest::newRow("flag nulo") << "DESTI_IND_COOP=nulo" << "vek/destIndustriaCooperativa" << "0";
        // Amounts are written with a decimal point and without trailing zeros: 1505000 at scale 4
        // gives 150.5. A null amount gives empty text, not 0.
        QTest::newRow("número 150,5") << "VLR_FRETE=d:150,5" << "vek/valorFrete" << "150.5";
        QTest::newRow("número inteiro") << "VLR_FRETE=d:1500" << "vek/valorFrete" << "1500";
        QTest::newRow("número negativo") << "VLR_FRETE=d:-0,25" << "vek/valorFrete" << "-0.25";
        QTest::newRow("número nulo") << "VLR_FRETE=nulo" << "vek/valorFrete" << "";
        // In a rate column 0 means no rate chosen and leaves the id empty. The operation nature
        // column two rows below has 0 as a real code, so a zero there must be written.
        QTest::newRow("código 0 é nenhum") << "COD_ALIQ_BC_FRETE=i:0" << "vek/aliquotaBCFrete/id" << "";
        QTest::newRow("código") << "COD_ALIQ_BC_FRETE=i:52" << "vek/aliquotaBCFrete/id" << "52";
        QTest::newRow("código 0 simples") << "SQ_TIPO_NAT_OPERACAO=i:0" << "vek/tipoNaturezaOperacao/id" << "0";
        // The DAE number is repeated under the operation only when its ICMS is above zero, and
        // under the freight service by the same test on the freight ICMS, where one cent is
        // enough.
        QTest::newRow("dae da operação") << "VLR_ICMS_OPER_PREST=d:3,6" << "vek/numeroDAEOperacao" << "9800000000072";
        QTest::newRow("sem icms da operação") << "VLR_ICMS_OPER_PREST=d:0" << "vek/numeroDAEOperacao" << "";
        QTest::newRow("dae da prestação") << "VLR_ICMS_FRTE=d:0,01" << "vek/numeroDAEPrestacao" << "9800000000072";
        // The revenue value adds the two ICMS amounts: 50.25 for freight plus 100.25 to collect
        // gives 150.5.
        QTest::newRow("valor da receita") << "VLR_ICMS_FRTE=d:50,25|VLR_ICMS_RECOLHER=d:100,25" << "dae/valorReceita"
                                          << "150.5";
        QTest::newRow("dae nota") << "" << "dae/notaFiscal" << "000000007";
        // The due date follows DATA_SAIDA_ENTRADA, the 5th, and not the emission date, the 4th.
        QTest::newRow("dae vencimento") << "" << "dae/dataVencimento" << "05/09/2023";
        // The payer depends on the invoice: sender on an outgoing one, recipient on an incoming
        // one, carrier when the nature is a transport service. The identification type is 1 for a
        // state registration, 3 for CNPJ and 4 for CPF.
        QTest::newRow("pagador remetente com IE") << "" << "dae/tipoIdentificacao" << "1";
        QTest::newRow("pagador remetente IE") << "" << "dae/identificacao" << "123456789";
        QTest::newRow("pagador destinatário CPF") << "TIPO_NOTA=ENTRADA" << "dae/tipoIdentificacao" << "4";
        QTest::newRow("pagador transportador CNPJ") << "NATUREZA_OPER=PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"
                                                    << "dae/tipoIdentificacao" << "3";
        // With no registration, a three-digit document is neither a CPF nor a CNPJ, so the type
        // element is omitted.
        QTest::newRow("pagador sem documento") << "REM_IE=|REM_CPF_CNPJ=123" << "dae/tipoIdentificacao" << kAusente;
        // A type that is neither incoming nor outgoing selects no payer, so the payer's name is
        // omitted too.
        QTest::newRow("pagador nenhum") << "TIPO_NOTA=OUTRA" << "dae/nome" << kAusente;
        QTest::newRow("município código") << "" << "dae/codMunicipio" << "46";
        QTest::newRow("município nome") << "" << "dae/municipio" << "VILA VELMORA";
        // The city text is split into code and name at the separator, as in "46 - VILA VELMORA".
        // Without one the code is empty and the entire text becomes the name.
        QTest::newRow("município sem código") << "REM_MUNICIPIO=CURITIBA" << "dae/codMunicipio" << "";
        QTest::newRow("município sem código, nome inteiro") << "REM_MUNICIPIO=CURITIBA" << "dae/municipio" << "CURITIBA";
        QTest::newRow("endereço do pagador") << "REM_TIPO_LOGRADOURO=RUA|REM_LOGRADOURO=DAS FLORES|REM_NUMERO=i:10"
                                             << "dae/endereco" << "RUA: DAS FLORES 10";
        // An empty DAE number does not remove the dae block: its elements stay and are empty. The
        // agency code 119 appears only together with a number.
        QTest::newRow("sem dae") << "NUMERO_DAE_ICMS=" << "dae/numeroDae" << "";
        QTest::newRow("sem dae, sem órgão") << "NUMERO_DAE_ICMS=" << "dae/codOrgao" << "";
        QTest::newRow("com dae, órgão") << "" << "dae/codOrgao" << "119";
        // The ends are trimmed, doubled spaces become one and the line break is removed without a
        // space in its place, which is why B and C end up joined.
        QTest::newRow("texto livre limpo") << "DADOS_ADICS_COMPLEM=  A  B\r\nC  " << "vek/observacoes" << "A BC";
        QTest::newRow("vlrCredIcmsST fixo") << "" << "vek/vlrCredIcmsST" << "0.0000";
        QTest::newRow("circulação fixa") << "" << "vek/circulacao/id" << "1";
    }
    void mapeamentos()
    {
        QFETCH(QString, mudancas);
        QFETCH(QString, caminho);
        QFETCH(QString, esperado);
        LinhaXML nota = linhaBase();
        // Skipping empty parts lets an empty cell mean no change to the base. Splitting at the
        // first equals sign allows an empty value, as in "TRANSP_TIPO=", which overwrites the
        // column with empty text.
        for (const QString &m : mudancas.split(u'|', Qt::SkipEmptyParts)) {
            const qsizetype p = m.indexOf(u'=');
            nota.insert(m.left(p), valorDe(m.mid(p + 1)));
        }
        LinhaXML item;
        item.insert("COD_ALIQ_ICMS_ITEM", 0);
        item.insert("DESC_ITEM", QStringLiteral("X"));
        // Builds the body directly from rows in memory, so this test needs no database
        // environment.
        const QString corpo = TGeraXMLNotaFiscal::MontaTextoNota(nota, {item}, QDate(2023, 9, 4));
        // The body has two top-level elements, vek and dae, which is not a document by itself. The
        // wrapper supplies a single root, and the text is converted to Latin-1 to agree with the
        // declared encoding.
        const xml::Elemento dados =
            xml::le(xml::paraLatin1(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><dados>") + corpo
                                    + QStringLiteral("</dados>")));
        const xml::Elemento *e = dados.caminho(caminho);
        // Absence is judged by the null pointer. The early return also skips the item checks at
        // the end for these rows.
        if (esperado == kAusente) {
            QVERIFY2(!e, qPrintable(caminho));
            return;
        }
        QVERIFY2(e, qPrintable(caminho));
        QCOMPARE(e->texto(), esperado);
        // The item's rate 0 means none.
        QCOMPARE(dados.textoEm("vek/item/aliquota/id"), QString());
        // The empty text above could also come from a missing element, so this line shows that the
        // element is there and merely empty.
        QVERIFY(dados.caminho("vek/item/aliquota/id"));
    }

    // An '&' typed into a plain text field and "]]>" in a free text give a
    // well-formed file whose texts read back intact.
    void textosDigitados()
    {
        AmbienteArquivosTroca a;
        const QString sq = a.notaCompleta(QStringLiteral("000000003"));
        // The phone holds all three characters that matter in markup, and the name adds the
        // sequence that would close a CDATA section early.
        a.d->executa("UPDATE NF_REMETENTE SET FONE_FAX = '65&33<22>', DESC_REMETENTE = 'FERRO & AÇO ]]> LTDA' "
                     "WHERE SQ_NOTA_FISCAL = :SQ",
                     {{"SQ", sq}});
        a.d->executa("UPDATE NF_ITENS_NOTA SET DESC_ITEM = 'PARAFUSO ]]><b>X</b>' WHERE SQ_NOTA_FISCAL = :SQ "
                     "AND ITEM_NOTA = 1",
                     {{"SQ", sq}});
        // The emitter's document goes into the header, not the body, so this covers escaping in
        // the other part of the file.
        a.d->executa("UPDATE EMITENTE SET CPF_CNPJ = '11&22' WHERE COD_EMITENTE = :E", {{"E", a.emi}});
        a.gera.AbreNotaFiscal(QStringLiteral("000000003"));
        TGeraXMLNotaFiscal g(&a.gera);
        QString arquivo;
        g.GeraXMLNota(true, a.p.pasta(), arquivo);
        // A failed generation leaves the path empty; the log is printed because it may hold the
        // reason.
        QVERIFY2(!arquivo.isEmpty(), qPrintable(a.log()));
        const QByteArray bytes = le(arquivo);
        // An independent parser comes first: the project's own writer and reader could agree on
        // the same mistake.
        QVERIFY(xmllintAceita(bytes));
        QVERIFY(VerificaIntegridade(bytes));
        const xml::Elemento raiz = xml::le(bytes);
        QCOMPARE(raiz.textoEm("dados/vek/remetente/foneFax"), QStringLiteral("65&33<22>"));
        QCOMPARE(raiz.textoEm("dados/vek/remetente/nome"), QStringLiteral("FERRO & AÇO ]]> LTDA"));
        QCOMPARE(raiz.textoEm("dados/vek/item/descricao"), QStringLiteral("PARAFUSO ]]><b>X</b>"));
        QCOMPARE(raiz.textoEm("cabecalho/identificador"), QStringLiteral("11&22"));
        // Nothing was injected: one sender, one cpfCnpj in it.
        QCOMPARE(raiz.caminho("dados/vek/remetente")->elementos().size(), 7);
    }

    // No row (no party copies, or an unknown requester type): no file, no
    // message.
    void semLinhaSemArquivo()
    {
        AmbienteArquivosTroca a;
        // The invoice itself is stored but its party copies are not, so the lookup finds no
        // complete row even though the number exists.
        a.d->nota({.codEmitente = a.emi, .numero = QStringLiteral("000000004"), .copias = false});
        a.gera.AbreNotaFiscal(QStringLiteral("000000004"));
        QVERIFY(!a.gera.TemNota());
        TGeraXMLNotaFiscal g(&a.gera);
        // Starts with a non-empty value so that the test shows the output path being cleared.
        QString arquivo = QStringLiteral("x");
        g.GeraXMLNota(true, a.p.pasta(), arquivo);
        QVERIFY(arquivo.isEmpty());
        QVERIFY(a.roteiro.mostradas().isEmpty());
    }

    // Another emitter's invoice of the same number and series lends it
    // neither parties nor items.
    void outroEmitenteMesmoNumero()
    {
        AmbienteArquivosTroca a;
        a.notaCompleta(QStringLiteral("000000005"));
        // Three items against two: counting the other emitter's items would give 3 or 5, so the
        // expected 2 rules out both a swap and a mix. The distinct sender name does the same for
        // the parties.
        a.d->nota({.codEmitente = a.outro, .numero = QStringLiteral("000000005"), .itens = 3,
                   .remetente = QStringLiteral("REMETENTE DO OUTRO")});
        a.gera.AbreNotaFiscal(QStringLiteral("000000005"));
        QCOMPARE(a.gera.ItensNota().size(), 2);
        QCOMPARE(a.gera.NotaFiscal().value("REM_NOME").texto(), QStringLiteral("REMETENTE DE TESTE"));
    }

    // Names: the transmission name draws three characters of the table and
    // the milliseconds; the export name carries number and moment; the
    // same invoice twice in one millisecond replaces its file.
    void nomes()
    {
        AmbienteArquivosTroca a;
        // The three characters are drawn at random, so a pattern is checked; the 000 after them is
        // the clock's millisecond part, still zero here.
        const QString n = NomeArquivoTransmissao(a.p.pasta());
        QVERIFY2(QRegularExpression("/VEK[0-9A-Z]{3}000\\.xml$").match(n).hasMatch(), qPrintable(n));
        // Every time field is now different from zero, so 10:30:05.007 must appear as 103005007,
        // with the milliseconds padded to three digits.
        a.relogio.define(QDateTime(QDate(2023, 9, 4), QTime(10, 30, 5, 7)));
        QCOMPARE(NomeArquivoExportacao(a.p.pasta(), QStringLiteral("000000009")),
                 a.p.pasta() + QStringLiteral("/VEK000000009_20230904103005007.xml"));

        a.notaCompleta(QStringLiteral("000000009"));
        a.gera.AbreNotaFiscal(QStringLiteral("000000009"));
        TGeraXMLNotaFiscal g(&a.gera);
        QString primeiro, segundo;
        g.GeraXMLNota(true, a.p.pasta(), primeiro);
        // The clock does not advance between the two calls, so both produce the same name and the
        // second write replaces the first file. The folder must then hold one file, not two.
        g.GeraXMLNota(true, a.p.pasta(), segundo);
        QCOMPARE(segundo, primeiro);
        QCOMPARE(QDir(a.p.pasta()).entryList({"VEK*.xml"}, QDir::Files).size(), 1);

        // Temp names never collide within a folder.
        QSet<QString> vistos;
        QDir().mkpath(a.p.pasta() + "/Temp");
        // With the clock standing still only three characters vary, at most 36 x 36 x 36 = 46656
        // names. Among 300 blind draws a repeat would be more likely than not, so this shows that
        // taken names are avoided. Each name is created as an empty file because the folder's
        // contents are what marks it as taken.
        for (int i = 0; i < 300; ++i) {
            const QString t = NomeArquivoTransmissao(a.p.pasta() + "/Temp");
            QVERIFY(!vistos.contains(t));
            vistos.insert(t);
            QFile f(t);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
};

// Runs with a core application and no GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestArquivoTroca)
#include "test_arquivo_troca.moc"
