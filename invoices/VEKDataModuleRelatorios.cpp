/*
 * Loads one invoice with its items and turns it into printed pages, a preview or a PDF copy. A
 * CarregaNotaImpressao call fills the two datasets through carrega; ExecutaRelatorio then builds
 * one parameter map per page and hands the report to a printer, a viewer or the PDF writer. The
 * load has to come first, since the page builders read the open datasets directly. TipoVia decides
 * between PDF and the other outputs for the invoice and whether a control code is printed. Errors
 * caught while loading or preparing pages are logged and reported as false.
 */
#include "VEKDataModuleRelatorios.h"

#include "CodigosImpressao.h"
#include "RelatoriosImpressos.h"
#include "core/ExigeModulo.h"
#include "core/Relogio.h"
#include "core/VEKDatamodulePrincipal.h"
#include "log/Log.h"
#include "platform/report/Relatorio.h"
#include "registers/VEKdmMunicipio.h"

#include <QCoreApplication>
#include <QPrinter>
#include <QDir>

#include <stdexcept>

using namespace vek::impressao;
using vek::db::Valor;

namespace {

// Set through defineDmRelatorios and not owned here: replacing the pointer does not delete the
// former module.
TdmRelatorios *g_dmRelatorios = nullptr;

// Log identifiers that tell the stages apart: loading, preparing the invoice pages, preparing the
// DAE, and output.
const char *const kGuidCarga = "{E723BD16-869D-495F-8B33-F787CC642D79}";
const char *const kGuidPaginaNota = "{A022EC04-4128-48AE-B025-13A07EBE6B8B}";
const char *const kGuidPaginaDAE = "{66A7CA6B-033A-4751-960B-07807D6292F6}";
const char *const kGuidSaida = "{3F0B6C1E-9A52-4D7B-8E21-6C4A0D95B7F3}";

// The street line and the six complements of a party copy, null-safe: a
// missing number or complement leaves its piece out instead of blanking the
// whole line.
QString colunasParte(const QString &alias, const QString &prefixo, const QString &colunaNome)
{
    // %1 is the table alias, %2 the prefix of the result columns and %3 the name column, so NFD
    // with DEST_ gives NFD.DESC_DESTINATARIO AS DEST_NOME. The prefix lets three parties share one
    // row, and endereco, bairroDistrito and parametrosDAE build field names from it. In SQL,
    // joining text with a null gives null, hence the COALESCE around the pieces.
    QString s = QStringLiteral(
                    "%1.%3 AS %2NOME, %1.CPF_CNPJ AS %2CPF_CNPJ, %1.IE AS %2IE, "
                    "TRIM(COALESCE(%1.TIPO_LOGRADOURO, '') || ': ' || COALESCE(%1.LOGRADOURO, '') || ' ' || "
                    "COALESCE(CAST(%1.NUMERO AS VARCHAR(11)), '')) AS %2LOGRADOURO, ")
                    .arg(alias, prefixo, colunaNome);
    // The first arg call fills %1 and %2, the second puts the number into %3, giving DEST_COMPL_01
    // to DEST_COMPL_06 for DEST_. A type APTO with the text 12 comes out as "APTO 12"; a blank
    // description gives an empty text even when a type is stored.
    for (int i = 1; i <= 6; ++i)
        s += QStringLiteral("CASE WHEN TRIM(COALESCE(%1.DESC_COMPLEMENTO%3, '')) = '' THEN '' ELSE "
                            "COALESCE(%1.COD_TIPO_COMPLEMENTO%3, '') || ' ' || %1.DESC_COMPLEMENTO%3 END AS %2COMPL_0%3, ")
                 .arg(alias, prefixo)
                 .arg(i);
    // The municipality is joined as "code - name", and antesDoSeparador and depoisDoSeparador take
    // it apart again for the DAE, so the separator must stay the same in both places. This last
    // piece ends without a comma; the caller adds one between parties.
    s += QStringLiteral("%1.BAIRRO AS %2BAIRRO, %1.DISTRITO AS %2DISTRITO, %1.CEP AS %2CEP, "
                        // A party copy without a place (the carrier of an invoice
                        // without transport) shows an empty box, not "0 - ".
                        "CASE WHEN COALESCE(%1.COD_MUNICIPIO, 0) = 0 AND TRIM(COALESCE(%1.DESC_MUNICIPIO, '')) = '' "
                        "THEN '' ELSE COALESCE(CAST(%1.COD_MUNICIPIO AS VARCHAR(11)), '') || ' - ' || "
                        "COALESCE(%1.DESC_MUNICIPIO, '') END AS %2MUNICIPIO, %1.SIGLA_UF AS %2SIGLA_UF, %1.DESC_PAIS AS %2PAIS, %1.FONE_FAX AS %2FONE_FAX")
             .arg(alias, prefixo);
    return s;
}

QString sqlNotaFiscal()
{
    // The text ends at WHERE and is not a complete statement until a filter is appended. The joins
    // are inner ones: an invoice lacking its status or one of its three party rows yields no row
    // at all, and carrega then reports it as not found.
    return QStringLiteral(
               "SELECT E.COD_TIPO_EMITENTE, E.COD_UNID_ADM AS EMI_COD_UNID_ADM, E.CPF_CNPJ AS EMI_CPF_CNPJ, "
               "E.DESC_EMITENTE AS EMI_NOME, E.DESC_UNID_ADM AS EMI_DESC_UNID_ADM, E.INSC_ESTADUAL AS EMI_IE, "
               "COALESCE(E.MUNICIPIO_UNID_ADM, '') || ' - ' || COALESCE(E.SIGLA_UNID_ADM, '') AS EMI_MUNICIPIO, "
               "NF.SQ_NOTA_FISCAL, NF.COD_CFOP, NF.COD_MUNICIP_INI_TRANSP, NF.DADOS_ADIC_GTA, NF.DADOS_ADIC_LIC_AMBIENTAL, "
               "NF.DADOS_ADICS_COMPLEM, NF.DATA_EMISSAO, NF.DATA_SAIDA_ENTRADA, NF.DESC_CFOP, NF.DESC_MUNICIP_INI_TRANSP, "
               "NF.DESC_TIPO_CIRC, NF.DESTI_IND_COOP, NF.EMIT_COD_MUNICIP, NF.EMIT_COD_UNID_ADM, NF.EMIT_DESC_MUNICIP, "
               "NF.EMIT_DESCRICAO_SRF, NF.EMIT_ENTID_AUTORIZ_EMISSAO, NF.HORA, NF.INSC_EST_SUBST_TRIBUT, NF.NATUREZA_OPER, "
               "NF.NUMERO_NOTA, NF.NUMERO_DAE_ICMS, NF.RESSARC_CRDTO_PRESUMIDO, NF.SERIE_NOTA, NF.SOMAR_FRETE_TOTAL_NOTA, "
               "NF.TIPO_NOTA, NF.TRANSP_FRETE_POR_CONTA, NF.TRANSP_IDENTIFICACAO, NF.TRANSP_JA_CONTRATADO, NF.TRANSP_PLACA, "
               "NF.TRANSP_RENAVAM, NF.TRANSP_TIPO, NF.VLR_ALIQ_FRETE, NF.VLR_BASE_CALC_ICMS_OPER_PREST, "
               "NF.VLR_BS_CALC_ICMS_ST_OPER_PREST, NF.VLR_CERTIF_CREDTO_PR, NF.VLR_CRED_PRES_PROD, NF.VLR_CREDTO_PRES, "
               "NF.VLR_FRETE, NF.VLR_ICMS_FRTE, NF.VLR_ICMS_OPER_PREST, NF.VLR_ICMS_RECOLHER, NF.VLR_ICMS_ST_OPER_PREST, "
               "NF.VLR_OUTRAS_DESP_ACESSORIAIS, NF.VLR_SEGURO, NF.VLR_TOTAL_IPI, NF.VLR_TOTAL_VEK, NF.VLR_TOTAL_PROD_PREST, "
               "NF.VOL_ESPECIE, NF.VOL_MARCA, NF.VOL_NUMERO, NF.VOL_PESO_BRT, NF.VOL_PESO_LIQ, NF.VOL_QUANT, "
               "NF.NUMERO_IMPRESSAO, NF.URXCRC, S.DESC_STATUS, ")
           + colunasParte(QStringLiteral("NFD"), QStringLiteral("DEST_"), QStringLiteral("DESC_DESTINATARIO"))
           + QStringLiteral(", ")
           + colunasParte(QStringLiteral("NFR"), QStringLiteral("REM_"), QStringLiteral("DESC_REMETENTE"))
           + QStringLiteral(", ")
           + colunasParte(QStringLiteral("NFT"), QStringLiteral("TRANSP_"), QStringLiteral("DESC_TRANSPORTADOR"))
           // The party copies belong to the invoice's key: joined by number
           // and series alone, two emitters sharing a number would mix.
           + QStringLiteral(" FROM NOTA_FISCAL NF "
                            "JOIN EMITENTE E ON E.COD_EMITENTE = NF.COD_EMITENTE "
                            "JOIN NF_DESTINATARIO NFD ON NFD.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL "
                            "JOIN NF_REMETENTE NFR ON NFR.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL "
                            "JOIN NF_TRANSPORTADOR NFT ON NFT.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL "
                            "JOIN STATUS S ON S.COD_STATUS = NF.COD_STATUS "
                            "WHERE ");
}

// Emitters number their invoices independently, so number and series identify an invoice only
// together with the emitter.
const QString kFiltroNumero =
    QStringLiteral("NF.COD_EMITENTE = :COD_EMITENTE AND NF.NUMERO_NOTA = :NUMERO_NOTA AND NF.SERIE_NOTA = :SERIE_NOTA");
// The key identifies the invoice by itself, so this filter does not depend on the current emitter.
const QString kFiltroChave = QStringLiteral("NF.SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL");

// Items of the loaded invoice's key; an item whose group or rate is missing
// is still printed (an outer join), so the printed list never drops a line.
const QString kSqlItens = QStringLiteral(
    "SELECT A.NUMERO_NOTA AS NUM_VEK, A.SERIE_NOTA, A.ITEM_NOTA AS NUMERO_ITEM, "
    "UPPER(COALESCE(B.DESC_GRUPO, '')) || '  -  ' || UPPER(A.DESC_ITEM) AS ITENS, A.COD_CST AS CST, "
    "A.SIGLA_UND AS UND, A.QUANTIDADE_ITEM AS QUANTIDADE, A.VLR_UNIT_ITEM AS VALOR_UNITARIO, "
    "A.VLR_TOTAL_ITEM AS VALOR_TOTAL, C.VLR_ALIQUOTA AS ICMS, A.URXCRC "
    "FROM NF_ITENS_NOTA A "
    "LEFT JOIN GRUPOS_PRODUTOS B ON B.COD_GRUPO = A.COD_GRUPO "
    "LEFT JOIN ALIQUOTA_BC C ON C.SQ_ALIQUOTA_BC = A.COD_ALIQ_ICMS_ITEM "
    "WHERE A.SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL "
    "ORDER BY A.NUMERO_NOTA, A.ITEM_NOTA");

QString textoData(const Valor &v)
{
    return v.ehNulo() ? QString() : v.data().toString(QStringLiteral("dd/MM/yyyy"));
}

// Parts of "code - name" (the municipality column of a party).
QString antesDoSeparador(const QString &t)
{
    // Cuts at the first separator: "12 - A - B" gives "12" here and "A - B" in depoisDoSeparador.
    // A text without a separator is taken whole as the code, and the name is then empty.
    const qsizetype i = t.indexOf(QStringLiteral(" - "));
    return i < 0 ? t : t.left(i);
}
QString depoisDoSeparador(const QString &t)
{
    const qsizetype i = t.indexOf(QStringLiteral(" - "));
    return i < 0 ? QString() : t.mid(i + 3);
}

} // namespace

// These four texts are handed to gravaPdf together as the document's properties.
const QString TdmRelatorios::kTituloPdf = QStringLiteral("Visualização Nota Fiscal");
const QString TdmRelatorios::kCriadorPdf = QStringLiteral("URXQK");
const QString TdmRelatorios::kProdutorPdf = QStringLiteral("VEKOFFLINE");
const QString TdmRelatorios::kAutorPdf = kNomeSecretaria + QStringLiteral(" DE VELMORA");

TdmRelatorios::TdmRelatorios(TdmPrincipal *dm)
    : cdsNotaFiscal(QStringLiteral("cdsNotaFiscal")),
      cdsItensNotaFiscal(QStringLiteral("cdsItensNotaFiscal")),
      m_dm(dm),
      m_impressoraPadrao(std::make_unique<vek::report::ImpressoraPadrao>())
{
    // A starting statement only; carrega sets it again with the filter of the load in hand.
    cdsNotaFiscal.defineSql(sqlNotaFiscal() + kFiltroNumero);
    cdsItensNotaFiscal.defineSql(kSqlItens);
}

TdmRelatorios::~TdmRelatorios() = default;

// Resolved at each call, so a module built with a null pointer uses whatever dmPrincipal() returns
// at that moment.
TdmPrincipal &TdmRelatorios::dm() const { return vek::exigeModulo(m_dm ? m_dm : dmPrincipal(), "dmPrincipal"); }

void TdmRelatorios::DefineSeletorImpressora(vek::report::SeletorImpressora *seletor)
{
    // The selector is borrowed and must stay alive as long as it is set. Passing null brings back
    // this module's own default printer.
    m_seletor = seletor;
}

vek::report::SeletorImpressora &TdmRelatorios::SeletorImpressora() const
{
    return m_seletor ? *m_seletor : *m_impressoraPadrao;
}

bool TdmRelatorios::CarregaNotaImpressao(const QString &numero, const QString &serie)
{
    // The emitter is the current one at the time of the call, so the same number and series can
    // load another invoice after the emitter changes.
    return carrega(kFiltroNumero,
                   {{QStringLiteral("COD_EMITENTE"), dm().CodEmitenteAtual()},
                    {QStringLiteral("NUMERO_NOTA"), numero},
                    {QStringLiteral("SERIE_NOTA"), serie}},
                   QStringLiteral("Nota %1 série %2").arg(numero, serie));
}

bool TdmRelatorios::CarregaNotaImpressaoChave(const QString &sqNotaFiscal)
{
    return carrega(kFiltroChave, {{QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal}},
                   QStringLiteral("Nota de chave %1").arg(sqNotaFiscal));
}

bool TdmRelatorios::carrega(const QString &filtro, const QList<QPair<QString, QString>> &parametros,
                            const QString &descricao)
{
    try {
        // Both datasets are closed before anything is set, so rows of the invoice loaded before
        // cannot stand beside those of the new one.
        cdsNotaFiscal.fecha();
        cdsItensNotaFiscal.fecha();
        cdsNotaFiscal.defineProvedor(dm().Provedor());
        cdsItensNotaFiscal.defineProvedor(dm().Provedor());
        // The two ways of loading differ just in this filter. Their parameter names differ too,
        // which is why the old parameters are cleared before the new ones are bound.
        cdsNotaFiscal.defineSql(sqlNotaFiscal() + filtro);
        cdsNotaFiscal.limpaParametros();
        for (const auto &[nome, valor] : parametros)
            cdsNotaFiscal.defineParametro(nome, valor);
        cdsNotaFiscal.abre();
        cdsItensNotaFiscal.limpaParametros();
        // The items follow the key found in the header, not the caller's parameters, so both ways
        // of loading share this step. An empty header has no row to read a key from, and a blank
        // value is bound instead.
        cdsItensNotaFiscal.defineParametro(QStringLiteral("SQ_NOTA_FISCAL"),
                                           cdsNotaFiscal.vazio() ? Valor(QString()) : cdsNotaFiscal.valor(QStringLiteral("SQ_NOTA_FISCAL")));
        cdsItensNotaFiscal.abre();
        if (cdsNotaFiscal.vazio()) {
            // Load failures go to the log and the return value; m_ultimoErro is left alone, unlike
            // in the failures that pass through falha.
            VEK_LOG_ERRO(kGuidCarga, descricao + QStringLiteral(" não encontrada para impressão."));
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO(kGuidCarga, e);
        return false;
    }
}

QString TdmRelatorios::texto(const QString &campo) const
{
    // Null becomes an empty text, so the layout gets a blank box.
    const Valor v = cdsNotaFiscal.valor(campo);
    return v.ehNulo() ? QString() : v.texto();
}

Money TdmRelatorios::valor(const QString &campo) const
{
    return Money::deValor(cdsNotaFiscal.valor(campo));
}

QString TdmRelatorios::endereco(const QString &prefixo) const
{
    QStringList complementos;
    // The six complements are passed on in order, blank ones included; the names must match the
    // aliases made in colunasParte.
    for (int i = 1; i <= 6; ++i)
        complementos << texto(prefixo + QStringLiteral("COMPL_0%1").arg(i));
    return enderecoParte(texto(prefixo + QStringLiteral("LOGRADOURO")), complementos);
}

QString TdmRelatorios::bairroDistrito(const QString &prefixo) const
{
    return vek::impressao::bairroDistrito(texto(prefixo + QStringLiteral("BAIRRO")),
                                          texto(prefixo + QStringLiteral("DISTRITO")));
}

QString TdmRelatorios::RetornaDadosAdicionais() const
{
    return dadosAdicionais(texto(QStringLiteral("DADOS_ADIC_GTA")), texto(QStringLiteral("DADOS_ADIC_LIC_AMBIENTAL")),
                           texto(QStringLiteral("DADOS_ADICS_COMPLEM")));
}

QString TdmRelatorios::FormataValorImpressao(const Money &valor)
{
    return formataValorImpressao(valor);
}

QString TdmRelatorios::GeraCodigoControle()
{
    // Lets waiting events run, so the windows can repaint between pages. Their handlers run before
    // the fields below are read.
    QCoreApplication::processEvents();
    DadosControle d;
    d.remIe = texto(QStringLiteral("REM_IE"));
    d.remCpfCnpj = texto(QStringLiteral("REM_CPF_CNPJ"));
    d.numeroNota = texto(QStringLiteral("NUMERO_NOTA"));
    d.numeroImpressao = int(cdsNotaFiscal.valor(QStringLiteral("NUMERO_IMPRESSAO")).inteiro());
    d.hora = texto(QStringLiteral("HORA"));
    // One reading of the clock supplies both date and time. With two readings around midnight, the
    // old day could be paired with a time just after 00:00.
    const QDateTime agora = vek::agora();
    d.hoje = agora.date();
    d.agora = agora.time();
    return codigoControle(d);
}

QString TdmRelatorios::GeraCodigoBarrasDAE(const QString &numeroDae)
{
    const QString codigo = codigoBarrasDAE(valor(QStringLiteral("VLR_ICMS_FRTE")), valor(QStringLiteral("VLR_ICMS_RECOLHER")),
                                           cdsNotaFiscal.valor(QStringLiteral("DATA_SAIDA_ENTRADA")).data(), numeroDae);
    // Besides returning the barcode, this stores its typed-in form as CAMPO_14 of the DAE map.
    // Without a barcode the field is not touched, and since parametrosDAE clears the map first, it
    // is then missing from the page.
    if (!codigo.isEmpty())
        m_parametrosDAE[QStringLiteral("CAMPO_14")] = linhaDigitavel(codigo);
    return codigo;
}

// Builds the complete map of one page. The party and header fields repeat on each page, while the
// totals depend on whether this is the last one.
TdmRelatorios::Parametros TdmRelatorios::parametrosNota(int pagina, int total)
{
    Parametros p;
    // The invoice's own fields the layout shows as they are.
    for (const char *campo : {"EMI_NOME", "TIPO_NOTA", "SERIE_NOTA", "NATUREZA_OPER", "COD_CFOP", "INSC_EST_SUBST_TRIBUT",
                              "REM_NOME", "REM_MUNICIPIO", "REM_FONE_FAX", "REM_SIGLA_UF", "REM_PAIS", "DEST_NOME",
                              "DEST_MUNICIPIO", "DEST_FONE_FAX", "DEST_SIGLA_UF", "DEST_PAIS", "TRANSP_NOME",
                              "TRANSP_MUNICIPIO", "TRANSP_SIGLA_UF", "TRANSP_PLACA", "TRANSP_RENAVAM", "VOL_ESPECIE",
                              "VOL_MARCA"})
        p[QLatin1String(campo)] = texto(QLatin1String(campo));
    p[QStringLiteral("NUMERO_NOTA")] = mascaraNumeroNota(texto(QStringLiteral("NUMERO_NOTA")));
    p[QStringLiteral("DATA_SAIDA_ENTRADA")] = textoData(cdsNotaFiscal.valor(QStringLiteral("DATA_SAIDA_ENTRADA")));
    for (const char *cep : {"REM_CEP", "DEST_CEP", "TRANSP_CEP"})
        p[QLatin1String(cep)] = mascaraCep(texto(QLatin1String(cep)));
    // The second page of three shows "2 / 3".
    p[QStringLiteral("PAGINA")] = QStringLiteral("%1 / %2").arg(pagina).arg(total);

    // The copy number, its texts and the status notice are chosen together from TipoVia and the
    // invoice's status.
    const BlocoVia via = blocoVia(TipoVia, texto(QStringLiteral("DESC_STATUS")));
    p[QStringLiteral("NUM_VIA")] = via.numVia;
    p[QStringLiteral("TEXTO_VIA_01")] = via.textoVia01;
    p[QStringLiteral("TEXTO_VIA_02")] = via.textoVia02;
    p[QStringLiteral("NaoDocFiscal_01")] = via.naoDocFiscal;
    p[QStringLiteral("Status_Nota")] = via.statusNota;

    // The identification depends on the type of emitter, so its code goes along with the unit,
    // name, registration and document number.
    p[QStringLiteral("CAMPO_01")] = identificacaoEmitente(
        int(cdsNotaFiscal.valor(QStringLiteral("COD_TIPO_EMITENTE")).inteiro()), texto(QStringLiteral("EMI_COD_UNID_ADM")),
        texto(QStringLiteral("EMI_NOME")), texto(QStringLiteral("EMI_IE")), texto(QStringLiteral("EMI_CPF_CNPJ")));
    p[QStringLiteral("CAMPO_09")] = horaImpressa(texto(QStringLiteral("HORA")));
    p[QStringLiteral("CAMPO_03")] = texto(QStringLiteral("EMI_MUNICIPIO"));
    p[QStringLiteral("CAMPO_07")] = textoData(cdsNotaFiscal.valor(QStringLiteral("DATA_EMISSAO")));

    p[QStringLiteral("CAMPO_11")] = mascaraCpfCnpj(texto(QStringLiteral("REM_CPF_CNPJ")));
    p[QStringLiteral("CAMPO_12")] = RetornaEnderecoRemetente();
    p[QStringLiteral("CAMPO_13")] = RetornaBairroDistritoRemetente();
    p[QStringLiteral("CAMPO_19")] = mascaraInscricao(texto(QStringLiteral("REM_IE")));
    p[QStringLiteral("CAMPO_21")] = mascaraCpfCnpj(texto(QStringLiteral("DEST_CPF_CNPJ")));
    p[QStringLiteral("CAMPO_22")] = RetornaEnderecoDestinatario();
    p[QStringLiteral("CAMPO_23")] = RetornaBairroDistritoDestinatario();
    p[QStringLiteral("CAMPO_29")] = mascaraInscricao(texto(QStringLiteral("DEST_IE")));

    const QString transpDoc = texto(QStringLiteral("TRANSP_CPF_CNPJ"));
    // A CPF has 11 digits and a CNPJ 14. A carrier document of another length, such as the empty
    // one of an invoice without transport, leaves the box blank.
    p[QStringLiteral("CAMPO_52")] = transpDoc.size() == 11 || transpDoc.size() == 14 ? mascaraCpfCnpj(transpDoc) : QString();
    const QString transpIe = texto(QStringLiteral("TRANSP_IE"));
    // Thirteen characters are masked as a registration number; anything else is printed as it
    // stands, so a word like ISENTO is kept.
    p[QStringLiteral("CAMPO_53")] = transpIe.size() == 13 ? mascaraInscricao(transpIe) : transpIe;
    // When the address is not to be shown, CAMPO_54 and CAMPO_55 are left out of the map
    // altogether.
    if (mostraEnderecoTransportador(texto(QStringLiteral("TRANSP_TIPO")), texto(QStringLiteral("TRANSP_JA_CONTRATADO")))) {
        p[QStringLiteral("CAMPO_54")] = RetornaEnderecoTransportador();
        p[QStringLiteral("CAMPO_55")] = RetornaBairroDistritoTransportador();
    }
    p[QStringLiteral("CAMPO_61")] = codigoFretePorConta(texto(QStringLiteral("TRANSP_FRETE_POR_CONTA")));
    p[QStringLiteral("CAMPO_62")] = formataQuantidade(valor(QStringLiteral("VOL_QUANT")));
    p[QStringLiteral("CAMPO_65")] = formataQuantidade(valor(QStringLiteral("VOL_NUMERO")));
    p[QStringLiteral("CAMPO_66")] = formataQuantidade(valor(QStringLiteral("VOL_PESO_BRT")));
    p[QStringLiteral("CAMPO_67")] = formataQuantidade(valor(QStringLiteral("VOL_PESO_LIQ")));

    const QString estrelas = QStringLiteral("*****");
    // Totals appear on the last page alone; the pages before it show stars in CAMPO_38 to
    // CAMPO_50, so that none can be taken for the whole invoice.
    if (pagina == total) {
        // The position in this array decides the box: index 0 fills CAMPO_38, index 4 puts the
        // products total in CAMPO_42, and index 9 puts VLR_TOTAL_VEK in CAMPO_47. The null entries
        // print stars in CAMPO_40 and CAMPO_41. Inserting or removing an entry shifts the amounts
        // after it into the wrong boxes, and the loop bound of 10 must match the length.
        const char *const totais[] = {"VLR_BASE_CALC_ICMS_OPER_PREST", "VLR_ICMS_OPER_PREST", nullptr, nullptr,
                                      "VLR_TOTAL_PROD_PREST", "VLR_FRETE", "VLR_SEGURO", "VLR_OUTRAS_DESP_ACESSORIAIS",
                                      "VLR_TOTAL_IPI", "VLR_TOTAL_VEK"};
        for (int i = 0; i < 10; ++i)
            p[QStringLiteral("CAMPO_%1").arg(38 + i)] =
                totais[i] ? FormataValorImpressao(valor(QLatin1String(totais[i]))) : estrelas;
        p[QStringLiteral("CAMPO_48")] = texto(QStringLiteral("NUMERO_DAE_ICMS"));
        p[QStringLiteral("CAMPO_49")] = estrelas;
        p[QStringLiteral("CAMPO_50")] = estrelas;
    } else {
        for (int i = 38; i <= 50; ++i)
            p[QStringLiteral("CAMPO_%1").arg(i)] = estrelas;
    }
    // Only copies with a positive TipoVia carry a control code; the PDF copy, whose TipoVia is
    // negative, goes without.
    if (TipoVia > 0)
        p[QStringLiteral("CAMPO_71")] = GeraCodigoControle();
    p[QStringLiteral("MEMO")] = RetornaDadosAdicionais();
    QCoreApplication::processEvents();
    return p;
}

TdmRelatorios::Parametros TdmRelatorios::parametrosDAE()
{
    // The map is built in the member and not in a local, because GeraCodigoBarrasDAE adds CAMPO_14
    // to that same member. Clearing it keeps fields of an earlier DAE from showing through, and
    // the caller receives a copy.
    m_parametrosDAE.clear();
    Parametros &p = m_parametrosDAE;
    const QDate vencimento = cdsNotaFiscal.valor(QStringLiteral("DATA_SAIDA_ENTRADA")).data();
    p[QStringLiteral("CAMPO_00")] = vencimento.toString(QStringLiteral("dd/MM/yyyy"));
    // The period runs from the day of the due date to the full date, so day 05 gives "05 a
    // 05/MM/yyyy". An invalid date leaves it empty instead of printing a lone " a ".
    p[QStringLiteral("CAMPO_09")] =
        vencimento.isValid() ? vencimento.toString(QStringLiteral("dd")) + QStringLiteral(" a ") + p[QStringLiteral("CAMPO_00")]
                             : QString();
    const QString numeroDae = texto(QStringLiteral("NUMERO_DAE_ICMS"));
    p[QStringLiteral("CAMPO_10")] = numeroDae;
    // Padded with zeros to nine digits: "123" becomes "000000123". A longer number is not cut.
    p[QStringLiteral("CAMPO_11")] = texto(QStringLiteral("NUMERO_NOTA")).trimmed().rightJustified(9, u'0');
    const Money frete = valor(QStringLiteral("VLR_ICMS_FRTE"));
    const Money recolher = valor(QStringLiteral("VLR_ICMS_RECOLHER"));
    // The total is the freight ICMS plus the ICMS to pay, and the next two fields show the parts:
    // 10.00 and 25.50 make 35.50. GeraCodigoBarrasDAE reads the same two invoice fields, so the
    // barcode and the printed amounts share one source.
    p[QStringLiteral("CAMPO_12")] = formataValorDAE(frete + recolher);
    p[QStringLiteral("Campo_13_1")] = formataValorDAE(frete);
    p[QStringLiteral("Campo_13_2")] = formataValorDAE(recolher);
    // This call also fills CAMPO_14, so it must come after the clearing of the map above.
    p[QStringLiteral("CAMPO_15")] = GeraCodigoBarrasDAE(numeroDae);
    p[QStringLiteral("CAMPO_16")] = QString();
    p[QStringLiteral("CAMPO_17")] = QString();
    const Valor municipio = cdsNotaFiscal.valor(QStringLiteral("COD_MUNICIP_INI_TRANSP"));
    // Without a starting municipality CAMPO_18 stays out of the map. The lookup prefers the open
    // municipality module; when there is none, a temporary one on the same main module serves this
    // single query.
    if (!municipio.ehNulo()) {
        if (TdmMunicipio *m = dmMunicipio()) {
            p[QStringLiteral("CAMPO_18")] = m->ObtemMunicipioUF(int(municipio.inteiro()));
        } else {
            TdmMunicipio local(&dm());
            p[QStringLiteral("CAMPO_18")] = local.ObtemMunicipioUF(int(municipio.inteiro()));
        }
    }
    QString prefixo;
    // Nature and type of the invoice decide which party pays. The prefix then picks that party's
    // columns; with no responsible party it stays empty, and CAMPO_01 to CAMPO_08 are not set.
    switch (responsavelDAE(texto(QStringLiteral("NATUREZA_OPER")), texto(QStringLiteral("TIPO_NOTA")))) {
    case ResponsavelDAE::Transportador: prefixo = QStringLiteral("TRANSP_"); break;
    case ResponsavelDAE::Destinatario: prefixo = QStringLiteral("DEST_"); break;
    case ResponsavelDAE::Remetente: prefixo = QStringLiteral("REM_"); break;
    case ResponsavelDAE::Nenhum: break;
    }
    if (!prefixo.isEmpty()) {
        // For "123 - NAME", CAMPO_03 receives NAME and CAMPO_08 receives 123.
        const QString municipioParte = texto(prefixo + QStringLiteral("MUNICIPIO"));
        p[QStringLiteral("CAMPO_01")] = texto(prefixo + QStringLiteral("NOME"));
        p[QStringLiteral("CAMPO_02")] = texto(prefixo + QStringLiteral("LOGRADOURO"));
        p[QStringLiteral("CAMPO_03")] = depoisDoSeparador(municipioParte);
        p[QStringLiteral("CAMPO_04")] = texto(prefixo + QStringLiteral("SIGLA_UF"));
        p[QStringLiteral("CAMPO_05")] = texto(prefixo + QStringLiteral("FONE_FAX"));
        // One call settles both identification boxes, so the pair stays consistent whether the
        // registration or the document number is used.
        const auto id = identificacaoDAE(texto(prefixo + QStringLiteral("IE")), texto(prefixo + QStringLiteral("CPF_CNPJ")));
        p[QStringLiteral("CAMPO_06")] = id.first;
        p[QStringLiteral("CAMPO_07")] = id.second;
        p[QStringLiteral("CAMPO_08")] = antesDoSeparador(municipioParte);
    }
    return p;
}

bool TdmRelatorios::falha(const QString &guid, const QString &mensagem)
{
    // Stores the message for the caller, logs it and returns false, which lets each failure leave
    // its method in one statement.
    m_ultimoErro = mensagem;
    VEK_LOG_ERRO(guid, mensagem);
    return false;
}

bool TdmRelatorios::ExecutaRelatorio(const QString &relatorio)
{
    // Results of the run before are dropped first, so after a success m_ultimoErro is empty and
    // m_paginas holds just this report's pages.
    m_ultimoErro.clear();
    m_paginas.clear();
    m_parametrosDAE.clear();
    // Both reports read the loaded header, so an earlier load that found an invoice is required.
    if (!cdsNotaFiscal.ativo() || cdsNotaFiscal.vazio())
        return falha(QLatin1String(kGuidSaida), QStringLiteral("Nenhuma nota fiscal carregada para impressão."));
    if (relatorio == QStringLiteral("rptNotaFiscal") || relatorio == QStringLiteral("rptDAE")) {
        const bool ok = relatorio == QStringLiteral("rptDAE") ? executaDAE() : executaNotaFiscal();
        // The empty text clears the progress message after success and failure alike.
        if (m_status)
            m_status(QString());
        return ok;
    }
    return falha(QLatin1String(kGuidSaida), QStringLiteral("Relatório desconhecido: %1").arg(relatorio));
}

// Prepares the items once as finished text, builds the pages, then writes a PDF or passes the
// report to envia.
bool TdmRelatorios::executaNotaFiscal()
{
    QList<LinhaItem> itens;
    try {
        for (int i = 0; i < cdsItensNotaFiscal.quantidade(); ++i) {
            // The lambdas t and m read the current row, so the cursor has to be moved before they
            // are used. It is left on the last item afterwards.
            cdsItensNotaFiscal.vaiPara(i);
            auto t = [&](const char *c) {
                const Valor v = cdsItensNotaFiscal.valor(QLatin1String(c));
                return v.ehNulo() ? QString() : v.texto();
            };
            auto m = [&](const char *c) { return Money::deValor(cdsItensNotaFiscal.valor(QLatin1String(c))); };
            // The rate comes from an outer join and is null when the item's key has no match. That
            // prints as a blank, which keeps it apart from a real rate of zero, printed with its
            // percent sign.
            const Valor icms = cdsItensNotaFiscal.valor(QStringLiteral("ICMS"));
            itens.append({t("NUMERO_ITEM"), t("ITENS"), t("CST"), t("UND"), m("QUANTIDADE").formata(u"###,###,##0.0000"),
                          m("VALOR_UNITARIO").formata(u"###,###,##0.0000"), m("VALOR_TOTAL").formata(u"###,###,##0.00"),
                          icms.ehNulo() ? QString() : Money::deValor(icms).formata(u"##0.0") + u'%'});
        }
        const int total = totalPaginas(QuantidadeItens());
        // Pages count from 1, and each needs the total in advance to print "page / total" and to
        // know whether it is the last.
        for (int pagina = 1; pagina <= total; ++pagina) {
            if (m_status)
                m_status(QStringLiteral("Gerando Página %1").arg(pagina));
            m_paginas.append(parametrosNota(pagina, total));
        }
    } catch (const std::exception &e) {
        // A failure on a later page also discards the ones already built, so no incomplete set
        // remains in m_paginas.
        m_paginas.clear();
        return falha(QLatin1String(kGuidPaginaNota),
                     QStringLiteral("Falha ao preparar a nota fiscal %1 para impressão: %2")
                         .arg(texto(QStringLiteral("NUMERO_NOTA")), QString::fromUtf8(e.what())));
    }

    RelatorioNotaFiscal relatorio(m_paginas, itens);
    // A negative TipoVia asks for the PDF copy. This is decided before m_destino is looked at, so
    // such a copy goes neither to a viewer nor to a printer.
    if (TipoVia < 0) {
        // NomeNotaPDF has precedence over the invoice number; left empty, number 000000123 gives
        // VEK_000000123.pdf.
        const QString nome =
            (QStringLiteral("VEK_") + (NomeNotaPDF.isEmpty() ? texto(QStringLiteral("NUMERO_NOTA")) : NomeNotaPDF) +
             QStringLiteral(".pdf"))
                .trimmed();
        const QString caminho = QDir(PastaArquivoPDF).filePath(nome);
        QString erro;
        if (!vek::report::gravaPdf(relatorio, caminho, {kTituloPdf, kCriadorPdf, kProdutorPdf, kAutorPdf}, &erro))
            return falha(QLatin1String(kGuidSaida), QStringLiteral("Falha ao gravar a cópia em PDF %1: %2").arg(caminho, erro));
        // The path is recorded only once the file has been written, so a failed copy does not
        // replace the one noted before.
        m_arquivoPdf = caminho;
        return true;
    }
    return envia(relatorio);
}

bool TdmRelatorios::executaDAE()
{
    try {
        // The DAE is a single page. TipoVia plays no part in its route: it goes straight to envia,
        // for preview or printing.
        m_paginas.append(parametrosDAE());
    } catch (const std::exception &e) {
        m_paginas.clear();
        return falha(QLatin1String(kGuidPaginaDAE), QStringLiteral("Falha ao preparar o DAE da nota fiscal %1: %2")
                                                         .arg(texto(QStringLiteral("NUMERO_NOTA")), QString::fromUtf8(e.what())));
    }
    RelatorioDAE relatorio(m_paginas.first());
    return envia(relatorio);
}

// The report is a local object of the calling method, so a viewer has to be done with it by the
// time it returns.
bool TdmRelatorios::envia(vek::report::Relatorio &relatorio)
{
    QString erro;
    if (m_destino == Destino::Visualizacao) {
        // Previewing depends on a viewer function supplied from outside; without one the request
        // fails with a message and does not fall back to the printer.
        if (!m_visualizador)
            return falha(QLatin1String(kGuidSaida), QStringLiteral("Visualização de relatórios indisponível."));
        if (!m_visualizador(relatorio, &erro))
            return falha(QLatin1String(kGuidSaida), QStringLiteral("Falha ao visualizar o relatório: %1").arg(erro));
        return true;
    }
    // The selector receives the report's title and may return nothing, which ends the run as a
    // missing printer.
    auto impressora = SeletorImpressora().impressora(relatorio.titulo());
    if (!impressora)
        return falha(QLatin1String(kGuidSaida), QStringLiteral("Nenhuma impressora configurada."));
    // The page total is ignored, the message shows just the current page. ExecutaRelatorio clears
    // it at the end.
    const auto progresso = [this](int pagina, int) {
        if (m_status)
            m_status(QStringLiteral("Imprimindo página %1").arg(pagina));
    };
    if (!vek::report::imprime(relatorio, *impressora, &erro, progresso))
        return falha(QLatin1String(kGuidSaida), QStringLiteral("Falha ao imprimir: %1").arg(erro));
    return true;
}

// Null until a module has been registered, so callers must be ready for that.
TdmRelatorios *dmRelatorios() { return g_dmRelatorios; }
void defineDmRelatorios(TdmRelatorios *dm) { g_dmRelatorios = dm; }
