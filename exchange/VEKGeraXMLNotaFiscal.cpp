/*
 * Turns an invoice row and its item rows into the XML body of a transmission or export file.
 * GeraXMLPendentes takes the pending numbers, opens each invoice in the data module and calls
 * GeraXMLNota, which checks the items, builds the body with MontaTextoNota and hands it to
 * GravaArquivoXML. The body grows as a list of lines in Linhas, which reads one row's columns by
 * name, while small value functions decide how nulls, decimals, dates and codes are written.
 * GeraXMLNota works on whatever invoice the data module has open, so opening comes first. An
 * invoice that fails is logged and noted in m_naoGeradas rather than thrown to the caller; written
 * files are recorded by path in m_notas and m_status.
 */
#include "VEKGeraXMLNotaFiscal.h"
#include "VEKManipula_XML.h"
#include "core/ExigeModulo.h"
#include "core/Money.h"
#include "core/Relogio.h"
#include "core/VEKUtils.h"
#include "log/ConfigApp.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/text/FormatoBr.h"
#include "platform/xmlfile/DocumentoXml.h"
#include <QCoreApplication>
#include <QDir>
#include <QSet>

using namespace vek;
using db::Valor;

namespace {

// ---- value forms

QString texto(const Valor &v) { return v.ehNulo() ? QString() : v.texto(); }

// Plain decimal, no grouping, no trailing zeros in the fraction: 150.5.
QString numero(const Valor &v)
{
    // A null gives an empty text, so the element is written empty and stays distinct from a real
    // 0.
    if (v.ehNulo())
        return QString();
    const db::Decimal d = v.comoDecimal();
    const bool negativo = d.escalado < 0;
    // The cast to unsigned comes before the minus, because the most negative integer has no
    // positive counterpart in the signed type and negating it there would overflow.
    QString digitos = QString::number(negativo ? -quint64(d.escalado) : quint64(d.escalado));
    QString r;
    // The digits are padded until at least one stands before the point: 5 at scale 2 becomes 005
    // and gives 0.05. Trailing zeros of the fraction are then dropped: 1505000 at scale 4 splits
    // into 150 and 5000 and gives 150.5, while 20000 at scale 4 is left with no fraction and gives
    // 2 without a point.
    if (d.escala > 0) {
        if (digitos.size() <= d.escala)
            digitos = QString(d.escala - digitos.size() + 1, u'0') + digitos;
        QString fracao = digitos.right(d.escala);
        while (fracao.endsWith(u'0'))
            fracao.chop(1);
        r = digitos.left(digitos.size() - d.escala);
        if (!fracao.isEmpty())
            r += u'.' + fracao;
    } else {
        r = digitos;
    }
    if (negativo && r != QLatin1String("0"))
        r.prepend(u'-');
    return r;
}

QString data(const Valor &v) { return v.ehNulo() ? QString() : text::formataData(v.data()); }
// Only the exact text SIM gives 1; a null, an empty text or another spelling gives 0.
QString flag(const Valor &v) { return texto(v) == QLatin1String("SIM") ? QStringLiteral("1") : QStringLiteral("0"); }
QString codigo(const Valor &v) { return v.ehNulo() ? QString() : QString::number(v.inteiro()); }
// For columns where code 0 stands for no choice: 0 and null both come out empty, where codigo
// would write the 0.
QString codigoNenhum(const Valor &v)
{
    const QString c = codigo(v);
    return c == QLatin1String("0") ? QString() : c;
}

// The body's lines: one element per line.
class Linhas {
public:
    // The row is kept by reference, not copied, so it must outlive this object. Lines are only
    // ever appended, which makes the order of the calls the order of the elements in the file.
    explicit Linhas(const LinhaXML &l) : m_l(l) {}
    Valor v(const QString &coluna) const { return m_l.value(coluna); }

    void linha(const QString &s) { m_linhas << s; }
    // <nome>texto escapado</nome>
    void elemento(const QString &nome, const QString &valor, const QString &fim = QString())
    {
        m_linhas << u'<' + nome + u'>' + xml::texto(valor) + QStringLiteral("</") + nome + u'>' + fim;
    }
    // The leading :: is needed here and in numero, data and flag below: inside the class the plain
    // name finds the member, not the value function of the same name. The value passed to fim
    // lands after the closing tag, on the same line.
    void texto(const QString &nome, const QString &coluna, const QString &fim = QString())
    {
        elemento(nome, ::texto(v(coluna)), fim);
    }
    // For free text typed by people: it is passed through LimpaTexto and wrapped in CDATA, where
    // elemento escapes the value instead. Codes, numbers and dates go through elemento.
    void livre(const QString &nome, const QString &valor, const QString &fim = QString())
    {
        m_linhas << u'<' + nome + u'>' + xml::cdata(LimpaTexto(valor)) + QStringLiteral("</") + nome + u'>' + fim;
    }
    void livreColuna(const QString &nome, const QString &coluna, const QString &fim = QString())
    {
        livre(nome, ::texto(v(coluna)), fim);
    }
    // <nome><id>valor</id></nome> on one line
    void id(const QString &nome, const QString &valor, const QString &filho = QStringLiteral("id"))
    {
        m_linhas << u'<' + nome + QStringLiteral("><") + filho + u'>' + xml::texto(valor) + QStringLiteral("</")
                + filho + QStringLiteral("></") + nome + u'>';
    }
    void numero(const QString &nome, const QString &coluna) { elemento(nome, ::numero(v(coluna))); }
    void data(const QString &nome, const QString &coluna) { elemento(nome, ::data(v(coluna))); }
    void flag(const QString &nome, const QString &coluna) { elemento(nome, ::flag(v(coluna))); }

    const QStringList &linhas() const { return m_linhas; }

private:
    const LinhaXML &m_l;
    QStringList m_linhas;
};

// The prefix p picks the party's columns, so REM_, DEST_ and TRANSP_ rows must name their address
// columns alike. With REM_ and i = 1 the loop reads REM_TIPO_COMPL_01 and REM_COMPL_01 into
// tipoComplemento1 and complemento1.
void endereco(Linhas &x, const QString &p)
{
    x.texto(QStringLiteral("cep"), p + QStringLiteral("CEP"));
    x.livreColuna(QStringLiteral("distrito"), p + QStringLiteral("DISTRITO"));
    x.livreColuna(QStringLiteral("bairro"), p + QStringLiteral("BAIRRO"));
    x.livreColuna(QStringLiteral("tipoLogradouro"), p + QStringLiteral("TIPO_LOGRADOURO"));
    x.livreColuna(QStringLiteral("logradouro"), p + QStringLiteral("LOGRADOURO"));
    x.texto(QStringLiteral("numero"), p + QStringLiteral("NUMERO"));
    for (int i = 1; i <= 6; ++i) {
        x.livreColuna(QStringLiteral("tipoComplemento%1").arg(i), p + QStringLiteral("TIPO_COMPL_0%1").arg(i));
        x.livreColuna(QStringLiteral("complemento%1").arg(i), p + QStringLiteral("COMPL_0%1").arg(i));
    }
    x.livreColuna(QStringLiteral("municipio"), p + QStringLiteral("MUNICIPIO"));
    x.livreColuna(QStringLiteral("uf"), p + QStringLiteral("SIGLA_UF"));
    x.livreColuna(QStringLiteral("pais"), p + QStringLiteral("PAIS"));
    x.texto(QStringLiteral("idLocalidade"), p + QStringLiteral("COD_MUNICIPIO"), QStringLiteral("\t"));
}

void parte(Linhas &x, const QString &p)
{
    x.texto(QStringLiteral("cpfCnpj"), p + QStringLiteral("CPF_CNPJ"));
    x.texto(QStringLiteral("ie"), p + QStringLiteral("IE"));
    x.livreColuna(QStringLiteral("nome"), p + QStringLiteral("NOME"));
    x.texto(QStringLiteral("foneFax"), p + QStringLiteral("FONE_FAX"));
    // These two have no column behind them here and are written empty, for sender and recipient
    // alike.
    x.elemento(QStringLiteral("cpfResponsavel"), QString());
    x.elemento(QStringLiteral("email"), QString());
}

// Looks the key up by exact comparison, accents and case included, and returns the first match. An
// unknown key gives outro, and the callers differ in what they do with it: some leave the element
// out, others write it with the fallback.
QString mapeia(const QString &chave, std::initializer_list<std::pair<const char16_t *, const char *>> tabela,
               const QString &outro)
{
    for (const auto &[de, para] : tabela)
        if (chave == QStringView(de))
            return QLatin1String(para);
    return outro;
}

// The municipality column of a party reads "code - name".
void separaMunicipio(const QString &municipio, QString &codigoMunicipio, QString &nome)
{
    // The cut is at the first separator: "123 - SANTA RITA" has it at 3, so the code is 123 and
    // the name starts at 6. A name that itself contains " - " stays whole after that. Without a
    // separator the code is empty and the full text is the name.
    const qsizetype p = municipio.indexOf(QLatin1String(" - "));
    if (p < 0) {
        codigoMunicipio.clear();
        nome = municipio;
        return;
    }
    codigoMunicipio = municipio.left(p);
    nome = municipio.mid(p + 3);
}

void dae(Linhas &x)
{
    const QString numeroDae = texto(x.v(QStringLiteral("NUMERO_DAE_ICMS")));
    if (numeroDae.isEmpty()) {
        // With no DAE number the block keeps its elements, all of them empty, and no other column
        // is looked at.
        for (const char *e : {"numeroDae", "codOrgao", "codServico", "dataVencimento", "tipoIdentificacao",
                              "identificacao", "codMunicipio", "dataInicioPeriodo", "dataFimPeriodo", "nome", "endereco",
                              "municipio", "uf", "telefone", "notaFiscal", "valorReceita"})
            x.elemento(QLatin1String(e), QString());
        return;
    }
    x.elemento(QStringLiteral("numeroDae"), numeroDae);
    x.elemento(QStringLiteral("codOrgao"), QStringLiteral("119"));
    x.elemento(QStringLiteral("codServico"), QStringLiteral("98"));
    x.data(QStringLiteral("dataVencimento"), QStringLiteral("DATA_SAIDA_ENTRADA"));
    x.data(QStringLiteral("dataInicioPeriodo"), QStringLiteral("DATA_SAIDA_ENTRADA"));
    x.data(QStringLiteral("dataFimPeriodo"), QStringLiteral("DATA_SAIDA_ENTRADA"));

    const QString natureza = texto(x.v(QStringLiteral("NATUREZA_OPER")));
    const QString tipoNota = texto(x.v(QStringLiteral("TIPO_NOTA")));
    // Chooses whose data identify the payer: the carrier for a transport service, whatever the
    // note's type; otherwise the recipient on an ENTRADA and the sender on a SAÍDA. With none of
    // these p stays empty and the whole identification and address part below is left out.
    QString p;
    if (natureza == QStringLiteral("PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"))
        p = QStringLiteral("TRANSP_");
    else if (tipoNota == QLatin1String("ENTRADA"))
        p = QStringLiteral("DEST_");
    else if (tipoNota == QStringLiteral("SAÍDA"))
        p = QStringLiteral("REM_");
    if (!p.isEmpty()) {
        const QString ie = texto(x.v(p + QStringLiteral("IE")));
        const QString doc = texto(x.v(p + QStringLiteral("CPF_CNPJ")));
        // A state registration wins over the document and gives type 1. Without one the length
        // decides: 11 characters are a CPF (type 4), 14 a CNPJ (type 3). This relies on the column
        // holding bare digits, since punctuation would change the length. With another length
        // neither element is written.
        if (!ie.isEmpty()) {
            x.elemento(QStringLiteral("tipoIdentificacao"), QStringLiteral("1"));
            x.elemento(QStringLiteral("identificacao"), ie);
        } else if (doc.size() == 11) {
            x.elemento(QStringLiteral("tipoIdentificacao"), QStringLiteral("4"));
            x.elemento(QStringLiteral("identificacao"), doc);
        } else if (doc.size() == 14) {
            x.elemento(QStringLiteral("tipoIdentificacao"), QStringLiteral("3"));
            x.elemento(QStringLiteral("identificacao"), doc);
        }
        QString codigoMunicipio, municipio;
        separaMunicipio(texto(x.v(p + QStringLiteral("MUNICIPIO"))), codigoMunicipio, municipio);
        x.elemento(QStringLiteral("codMunicipio"), codigoMunicipio);
        x.livreColuna(QStringLiteral("nome"), p + QStringLiteral("NOME"));
        // Joined into one text: type RUA, street DAS FLORES and number 10 give "RUA: DAS FLORES
        // 10". A null part adds nothing, but the colon and the spaces remain.
        const QString logradouro = texto(x.v(p + QStringLiteral("TIPO_LOGRADOURO"))) + QStringLiteral(": ")
            + texto(x.v(p + QStringLiteral("LOGRADOURO"))) + u' ' + texto(x.v(p + QStringLiteral("NUMERO")));
        x.livre(QStringLiteral("endereco"), logradouro);
        x.livre(QStringLiteral("municipio"), municipio);
        x.livreColuna(QStringLiteral("uf"), p + QStringLiteral("SIGLA_UF"));
        x.texto(QStringLiteral("telefone"), p + QStringLiteral("FONE_FAX"));
    }
    // Written as nine digits with leading zeros, so 1234 becomes 000001234. A text that is not a
    // number converts to 0 and gives nine zeros; a longer number is not cut.
    x.elemento(QStringLiteral("notaFiscal"),
               QStringLiteral("%1").arg(texto(x.v(QStringLiteral("NUMERO_NOTA"))).trimmed().toLongLong(), 9, 10,
                                        QLatin1Char('0')));
    // The revenue is the ICMS on freight plus the ICMS to collect, added as Money and then written
    // by numero: 12.50 and 100.00 give 112.5.
    const Money receita = Money::deValor(x.v(QStringLiteral("VLR_ICMS_FRTE")))
        + Money::deValor(x.v(QStringLiteral("VLR_ICMS_RECOLHER")));
    x.elemento(QStringLiteral("valorReceita"), numero(receita.paraValor()));
}

// Strictly above zero; a zero or negative amount does not count.
bool acimaDeZero(const Valor &v) { return Money::deValor(v).sinal() > 0; }

} // namespace

// Reads nothing but its arguments, the current date included, so the same rows and date give the
// same body. The result is two sibling elements, vek and dae, one after the other, and not a
// complete XML document by itself; GeraXMLNota passes it to GravaArquivoXML with the header data.
QString TGeraXMLNotaFiscal::MontaTextoNota(const LinhaXML &nota, const QList<LinhaXML> &itens, const QDate &hoje)
{
    Linhas x(nota);
    x.linha(QStringLiteral("<vek>"));
    x.texto(QStringLiteral("vekOrigem"), QStringLiteral("NUMERO_NOTA"));
    x.texto(QStringLiteral("numeroSerieVEK"), QStringLiteral("SERIE_NOTA"));
    {
        // The file's requester codes differ from the database's: 2 is written as 3, and 3 as 1.
        // Code 1 becomes "0", which is a real value and passes the test below; only a code outside
        // the table, or a null, leaves the element out.
        const QString r = mapeia(codigo(x.v(QStringLiteral("COD_TIPO_REQUERENTE"))),
                                 {{u"1", "0"}, {u"2", "3"}, {u"3", "1"}, {u"4", "2"}, {u"5", "5"}}, QString());
        if (!r.isEmpty())
            x.id(QStringLiteral("tipoRequerente"), r);
    }
    // Everything other than ENTRADA is written as 1, a null type included.
    x.id(QStringLiteral("tipo"),
         texto(x.v(QStringLiteral("TIPO_NOTA"))) == QLatin1String("ENTRADA") ? QStringLiteral("2") : QStringLiteral("1"));
    x.id(QStringLiteral("tipoNaturezaOperacao"), codigo(x.v(QStringLiteral("SQ_TIPO_NAT_OPERACAO"))));
    x.id(QStringLiteral("circulacao"), QStringLiteral("1"));
    x.linha(QStringLiteral("<cfop>"));
    x.elemento(QStringLiteral("idCFOP"), codigo(x.v(QStringLiteral("COD_CFOP"))));
    x.livreColuna(QStringLiteral("nomeCFOP"), QStringLiteral("DESC_CFOP"));
    x.linha(QStringLiteral("</cfop>"));
    x.data(QStringLiteral("dataSaidaEntrada"), QStringLiteral("DATA_SAIDA_ENTRADA"));
    x.texto(QStringLiteral("horaSaida"), QStringLiteral("HORA"));
    x.data(QStringLiteral("dataEmissao"), QStringLiteral("DATA_EMISSAO"));
    {
        // Only statuses 2 and 3 have a counterpart in the file; for any other the element is
        // absent, not empty.
        const QString s = mapeia(codigo(x.v(QStringLiteral("COD_STATUS"))), {{u"2", "1"}, {u"3", "3"}}, QString());
        if (!s.isEmpty())
            x.id(QStringLiteral("situacao"), s);
    }
    x.linha(QStringLiteral("<remetente>"));
    parte(x, QStringLiteral("REM_"));
    x.linha(QStringLiteral("<enderecoRemetente>"));
    endereco(x, QStringLiteral("REM_"));
    x.linha(QStringLiteral("</enderecoRemetente>"));
    x.linha(QStringLiteral("</remetente>"));
    x.linha(QStringLiteral("<destinatario>"));
    parte(x, QStringLiteral("DEST_"));
    x.id(QStringLiteral("tipoDestinatarioVEK"), codigo(x.v(QStringLiteral("COD_TIPO_CRED_PRESUMIDO"))));
    x.linha(QStringLiteral("<enderecoDestinatario>"));
    endereco(x, QStringLiteral("DEST_"));
    x.linha(QStringLiteral("</enderecoDestinatario>"));
    x.linha(QStringLiteral("</destinatario>"));
    x.flag(QStringLiteral("destIndustriaCooperativa"), QStringLiteral("DESTI_IND_COOP"));
    x.flag(QStringLiteral("ressarcimentoCredPresumido"), QStringLiteral("RESSARC_CRDTO_PRESUMIDO"));
    x.livreColuna(QStringLiteral("dsMunicipioInicioTransp"), QStringLiteral("DESC_MUNICIP_INI_TRANSP"));
    for (const LinhaXML &i : itens) {
        // Each item gets its own Linhas, because the column readers are tied to one row. Its
        // finished lines are then copied into x, which keeps the items in the order of the list
        // and in their place between the header and the totals.
        Linhas y(i);
        y.linha(QStringLiteral("<item>"));
        y.livreColuna(QStringLiteral("descricao"), QStringLiteral("DESC_ITEM"));
        y.id(QStringLiteral("origem"), codigo(y.v(QStringLiteral("COD_ORIGEM"))));
        y.numero(QStringLiteral("quantidade"), QStringLiteral("QUANTIDADE_ITEM"));
        y.numero(QStringLiteral("valorTotal"), QStringLiteral("VLR_TOTAL_ITEM"));
        y.numero(QStringLiteral("valorUnitario"), QStringLiteral("VLR_UNIT_ITEM"));
        // This rate, and the calculation base and presumed credit below, use codigoNenhum: a
        // stored 0 must come out as an empty id. Origin, group, unit and CST use codigo, where 0
        // is written as a code.
        y.id(QStringLiteral("aliquota"), codigoNenhum(y.v(QStringLiteral("COD_ALIQ_ICMS_ITEM"))));
        y.id(QStringLiteral("grupo"), codigo(y.v(QStringLiteral("COD_GRUPO"))));
        y.id(QStringLiteral("unidade"), codigo(y.v(QStringLiteral("COD_UND_MEDIDA"))));
        y.id(QStringLiteral("situacaoTributaria"), codigo(y.v(QStringLiteral("COD_CST"))), QStringLiteral("cst"));
        y.id(QStringLiteral("baseCalculo"), codigoNenhum(y.v(QStringLiteral("COD_BS_CALC_REDUZ_ITEM"))));
        y.id(QStringLiteral("credPres"), codigoNenhum(y.v(QStringLiteral("COD_CRED_PRESUMIDO_ITEM"))));
        y.linha(QStringLiteral("</item>"));
        for (const QString &l : y.linhas())
            x.linha(l);
    }
    x.numero(QStringLiteral("baseCalcIcmsST"), QStringLiteral("VLR_BS_CALC_ICMS_ST_OPER_PREST"));
    x.numero(QStringLiteral("valorIcmsST"), QStringLiteral("VLR_ICMS_ST_OPER_PREST"));
    x.numero(QStringLiteral("valorCreditoIcmsPR"), QStringLiteral("VLR_CERTIF_CREDTO_PR"));
    x.numero(QStringLiteral("valorCreditoPresumido"), QStringLiteral("VLR_CRED_PRES_PROD"));
    x.numero(QStringLiteral("valorIcmsRecolher"), QStringLiteral("VLR_ICMS_RECOLHER"));
    x.numero(QStringLiteral("valorFrete"), QStringLiteral("VLR_FRETE"));
    x.flag(QStringLiteral("somarFreteTotalVEK"), QStringLiteral("SOMAR_FRETE_TOTAL_NOTA"));
    x.numero(QStringLiteral("ressarcimentoVlr"), QStringLiteral("VLR_RESSARCIMENTO"));
    x.numero(QStringLiteral("valorIcmsFrete"), QStringLiteral("VLR_ICMS_FRTE"));
    x.numero(QStringLiteral("valorTotalProdServ"), QStringLiteral("VLR_TOTAL_PROD_PREST"));
    x.numero(QStringLiteral("baseCalcIcms"), QStringLiteral("VLR_BASE_CALC_ICMS_OPER_PREST"));
    x.numero(QStringLiteral("valorIcms"), QStringLiteral("VLR_ICMS_OPER_PREST"));
    x.numero(QStringLiteral("valorSeguro"), QStringLiteral("VLR_SEGURO"));
    x.numero(QStringLiteral("outrasDespAcessorias"), QStringLiteral("VLR_OUTRAS_DESP_ACESSORIAIS"));
    x.numero(QStringLiteral("valorTotalIpi"), QStringLiteral("VLR_TOTAL_IPI"));
    x.numero(QStringLiteral("valorTotalVEK"), QStringLiteral("VLR_TOTAL_VEK"));
    x.elemento(QStringLiteral("vlrCredIcmsST"), QStringLiteral("0.0000"));
    x.id(QStringLiteral("aliquotaBCFrete"), codigoNenhum(x.v(QStringLiteral("COD_ALIQ_BC_FRETE"))));
    x.id(QStringLiteral("aliquotaBCCreditoPresumido"), codigoNenhum(x.v(QStringLiteral("COD_ALIQ_BC_CRED_PRES_FRETE"))));
    // The one DAE number is repeated for the operation, the freight or both, depending on which
    // ICMS amount is above zero. With 50.00 on the operation and 0 on the freight, only
    // numeroDAEOperacao carries it and numeroDAEPrestacao is written empty.
    const QString dae = texto(x.v(QStringLiteral("NUMERO_DAE_ICMS")));
    x.elemento(QStringLiteral("numeroDAEOperacao"),
               acimaDeZero(x.v(QStringLiteral("VLR_ICMS_OPER_PREST"))) ? dae : QString());
    x.elemento(QStringLiteral("numeroDAEPrestacao"), acimaDeZero(x.v(QStringLiteral("VLR_ICMS_FRTE"))) ? dae : QString());
    // An unknown or null transport type is written as 0, whereas fretePorConta below falls back to
    // an empty id; both elements are present in either case.
    x.id(QStringLiteral("tipoTransporte"),
         mapeia(texto(x.v(QStringLiteral("TRANSP_TIPO"))),
                {{u"PRÓPRIO", "1"}, {u"PRÓPRIO / OUTROS", "2"}, {u"DE TERCEIROS", "3"}, {u"TANGIDO", "4"}},
                QStringLiteral("0")));
    x.flag(QStringLiteral("transporteContratado"), QStringLiteral("TRANSP_JA_CONTRATADO"));
    x.id(QStringLiteral("fretePorConta"),
         mapeia(texto(x.v(QStringLiteral("TRANSP_FRETE_POR_CONTA"))),
                {{u"REMETENTE", "1"}, {u"DESTINATÁRIO", "2"}, {u"OUTROS", "3"}}, QString()));
    x.texto(QStringLiteral("identificacaoTomador"), QStringLiteral("TRANSP_IDENTIFICACAO"));
    x.linha(QStringLiteral("<transportador>"));
    x.texto(QStringLiteral("cpfCnpj"), QStringLiteral("TRANSP_CPF_CNPJ"));
    x.texto(QStringLiteral("InscEstadual"), QStringLiteral("TRANSP_IE"));
    x.livreColuna(QStringLiteral("nome"), QStringLiteral("TRANSP_NOME"));
    x.texto(QStringLiteral("placa"), QStringLiteral("TRANSP_PLACA"));
    x.texto(QStringLiteral("renavam"), QStringLiteral("TRANSP_RENAVAM"));
    x.texto(QStringLiteral("uf"), QStringLiteral("TRANSP_SIGLA_UF"));
    x.linha(QStringLiteral("<enderecoTransportador>"));
    endereco(x, QStringLiteral("TRANSP_"));
    x.linha(QStringLiteral("</enderecoTransportador>"));
    x.linha(QStringLiteral("</transportador>"));
    x.numero(QStringLiteral("quantidadeVlm"), QStringLiteral("VOL_QUANT"));
    x.numero(QStringLiteral("numeroVlm"), QStringLiteral("VOL_NUMERO"));
    x.livreColuna(QStringLiteral("especieVlm"), QStringLiteral("VOL_ESPECIE"));
    x.numero(QStringLiteral("pesoBrutoVlm"), QStringLiteral("VOL_PESO_BRT"));
    x.livreColuna(QStringLiteral("marcaVlm"), QStringLiteral("VOL_MARCA"));
    x.numero(QStringLiteral("pesoLiquidoVlm"), QStringLiteral("VOL_PESO_LIQ"));
    x.livreColuna(QStringLiteral("gta"), QStringLiteral("DADOS_ADIC_GTA"));
    x.livreColuna(QStringLiteral("licencaAmbiental"), QStringLiteral("DADOS_ADIC_LIC_AMBIENTAL"));
    x.livreColuna(QStringLiteral("observacoes"), QStringLiteral("DADOS_ADICS_COMPLEM"));
    x.elemento(QStringLiteral("dataImpressao"), text::formataData(hoje));
    x.texto(QStringLiteral("codUnidAdminist"), QStringLiteral("EMI_COD_UNID_ADM"));
    x.livreColuna(QStringLiteral("descUnidAdminist"), QStringLiteral("EMI_DESC_UNID_ADM"), QStringLiteral("\t"));
    x.elemento(QStringLiteral("idMunicipioInicioTransp"), codigo(x.v(QStringLiteral("COD_MUNICIP_INI_TRANSP"))));
    {
        // The keys must match the stored texts letter for letter. If a wording changes in the
        // database but not here, the lookup finds nothing and tipoDestinatario disappears from the
        // file without an error.
        const QString t = mapeia(texto(x.v(QStringLiteral("DEST_TIPO_ID"))),
                                 {{u"PESSOA FÍSICA", "0"},
                                  {u"PESSOA JURÍDICA NÃO INSCRITA EM VELMORA", "1"},
                                  {u"PRODUTOR RURAL PESSOA FÍSICA", "2"},
                                  {u"MICROEMPREENDEDOR INDIVIDUAL (MEI)", "5"},
                                  {u"PESSOA JURÍDICA INSCRITA EM VELMORA", "3"}},
                                 QString());
        if (!t.isEmpty())
            x.id(QStringLiteral("tipoDestinatario"), t);
    }
    x.linha(QStringLiteral("</vek>"));
    // The call needs its :: because the local string dae hides the function of that name.
    x.linha(QStringLiteral("<dae>"));
    ::dae(x);
    x.linha(QStringLiteral("</dae>"));
    return x.linhas().join(QStringLiteral("\r\n")).trimmed();
}

QString TGeraXMLNotaFiscal::MensagemExcessoPendentes(int quantidade)
{
    // Division rounded up, so a last partial batch counts as one more pass: if the limit were 50,
    // 120 notes would give (120 + 49) / 50 = 3, and exactly 100 would give 2.
    const int passes = (quantidade + kMaximoNotasTransmissao - 1) / kMaximoNotasTransmissao;
    return QStringLiteral("Prezado (a).\n\rSua base possui %1 notas pendentes de transmissão.").arg(quantidade)
        + QStringLiteral("\n\r")
        + QStringLiteral("Para sua segurança e dos dados, você deverá realizar este processo %1 vezes.").arg(passes);
}

TGeraXMLNotaFiscal::TGeraXMLNotaFiscal(TdmGeraXMLNotaFiscal *dm) : m_dm(dm) {}

TdmGeraXMLNotaFiscal &TGeraXMLNotaFiscal::dm() const
{
    // A module given to the constructor takes precedence; otherwise the shared one is looked up at
    // each call, so it need not exist yet when this object is created.
    return exigeModulo(m_dm ? m_dm : dmGeraXMLNotaFiscal(), "dmGeraXMLNotaFiscal");
}

// The caller learns the outcome from arquivo: it is emptied first and receives the path only after
// the file was written. pasta and nomeNota matter only when paraPasta is true; otherwise the file
// goes to PastaTemp().
void TGeraXMLNotaFiscal::GeraXMLNota(bool paraPasta, const QString &pasta, QString &arquivo, const QString &nomeNota)
{
    arquivo.clear();
    // Declared outside the try so that the handler can still name the invoice when a later step
    // throws.
    QString numeroNota;
    try {
        const LinhaXML &nota = dm().NotaFiscal();
        numeroNota = texto(nota.value(QStringLiteral("NUMERO_NOTA")));
        // No number means no open invoice. If the data module gives no reason, this returns
        // quietly with nothing logged or recorded; if it gives one, the number asked for replaces
        // the empty one before the throw, so that the log and m_naoGeradas can name it.
        if (numeroNota.trimmed().isEmpty()) {
            // An invoice asked for that reads as no row (a joined row is
            // missing): named and logged, never passed over unseen.
            if (!dm().MotivoSemNota().isEmpty()) {
                numeroNota = dm().NumeroPedido();
                throw std::runtime_error(dm().MotivoSemNota().toStdString());
            }
            return;
        }
        QString nome;
        if (paraPasta) {
            // An export is named after the invoice number unless the caller supplies a name of its
            // own.
            nome = NomeArquivoExportacao(pasta, nomeNota.isEmpty() ? numeroNota : nomeNota);
        } else {
            if (!QDir().mkpath(PastaTemp()))
                throw std::runtime_error(
                    QStringLiteral("Não foi possível criar a pasta %1.").arg(PastaTemp()).toStdString());
            nome = NomeArquivoTransmissao(PastaTemp());
        }
        TInfCabecalho cab;
        IdentificacaoEmitente(int(nota.value(QStringLiteral("COD_TIPO_EMITENTE")).inteiro()),
                              texto(nota.value(QStringLiteral("EMIT_CPF_RESPONSAVEL"))),
                              texto(nota.value(QStringLiteral("EMI_IE"))),
                              texto(nota.value(QStringLiteral("EMI_CPF_CNPJ"))), cab.TipoIdentificador,
                              cab.Identificador);
        cab.TipoArquivo = kTipoArquivoVEK;
        cab.VersaoProgramaGerador = log::atual() ? log::atual()->Versao() : QString();
        const Valor emissao = nota.value(QStringLiteral("DATA_EMISSAO"));
        const Valor saida = nota.value(QStringLiteral("DATA_SAIDA_ENTRADA"));
        // A null date becomes an invalid QDateTime, which is how the header is told that there is
        // none; a present one is taken at midnight.
        cab.DataInicial = emissao.ehNulo() ? QDateTime() : QDateTime(emissao.data(), QTime(0, 0));
        cab.DataFinal = saida.ehNulo() ? QDateTime() : QDateTime(saida.data(), QTime(0, 0));
        cab.IndicativoSubstituicao = QStringLiteral("N");
        // Must come before the body is built and written: it throws on bad items, and the handler
        // below then records the invoice with no file created.
        ConfereItens(dm().ItensNota());
        const QString corpo = MontaTextoNota(nota, dm().ItensNota(), hoje());
        if (GravaArquivoXML(nome, cab, corpo, false)) {
            arquivo = nome;
            // The path is the key in both maps, so a file can be traced back to its invoice's
            // number, series and status. A null status is stored as 0.
            m_notas.insert(nome, {numeroNota, texto(nota.value(QStringLiteral("SERIE_NOTA")))});
            const Valor status = nota.value(QStringLiteral("COD_STATUS"));
            m_status.insert(nome, status.ehNulo() ? 0 : int(status.inteiro()));
        } else {
            m_naoGeradas.append({numeroNota, QStringLiteral("o arquivo não pôde ser gravado")});
        }
    } catch (const std::exception &e) {
        // The error ends here, which lets a batch go on with the next invoice. The messages thrown
        // above were made with toStdString, which is UTF-8, so fromUtf8 is needed to keep their
        // accents.
        log::erro(QStringLiteral("{0EDD6B98-7CFC-4A82-9E83-A1CBFFE115B3}"),
                  QStringLiteral("Número Nota:. ") + numeroNota + QStringLiteral("\n\r") + QString::fromUtf8(e.what()));
        m_naoGeradas.append({numeroNota, QString::fromUtf8(e.what())});
    }
}

void TGeraXMLNotaFiscal::ConfereItens(const QList<LinhaXML> &itens)
{
    // A file whose items differ from the invoice's would not add up to its
    // totals at the department: refused, never written short.
    QSet<qint64> vistos;
    // Items numbered 1, 2, 2 stop at the third row. An item without a number cannot be compared
    // and skips the duplicate test, but its unit is still checked. An empty list passes.
    for (const LinhaXML &i : itens) {
        const Valor item = i.value(QStringLiteral("ITEM_NOTA"));
        if (!item.ehNulo() && vistos.contains(item.inteiro()))
            throw std::runtime_error(
                QStringLiteral("o item %1 foi lido mais de uma vez").arg(item.inteiro()).toStdString());
        if (!item.ehNulo())
            vistos.insert(item.inteiro());
        // A null unit code is reported with the abbreviation the row carries, so the user can see
        // which unit has to be registered.
        if (i.value(QStringLiteral("COD_UND_MEDIDA")).ehNulo())
            throw std::runtime_error(QStringLiteral("a unidade de medida \"%1\" do item %2 não está cadastrada")
                                         .arg(texto(i.value(QStringLiteral("SIGLA_UND"))).trimmed(),
                                              texto(item))
                                         .toStdString());
    }
}

void TGeraXMLNotaFiscal::GeraXMLPendentes(QStringList &arquivos, QString &listaAspas)
{
    try {
        QString lista = QStringLiteral(" ");
        QStringList numeros = dm().ObtemNotasPendentes();
        // Only a notice: after it is closed the run continues with the first
        // kMaximoNotasTransmissao numbers and leaves the rest for another pass.
        if (numeros.size() > kMaximoNotasTransmissao)
            dialogs::MessageDlg(MensagemExcessoPendentes(int(numeros.size())), dialogs::Tipo::Aviso, dialogs::Ok);
        // Sorting comes before the cut, so the batch takes the first numbers in order. The
        // comparison is of text, which matches numeric order only while the numbers have the same
        // width.
        numeros.sort();
        numeros = numeros.mid(0, kMaximoNotasTransmissao);
        // Lives until the try block is left, by an exception too, and so spans the opening of
        // every invoice in the loop.
        TdmGeraXMLNotaFiscal::Lote lote(dm());
        int feitos = 0;
        for (const QString &n : numeros) {
            // Has to precede GeraXMLNota, which takes the invoice and its items from the data
            // module and not from a parameter.
            dm().AbreNotaFiscal(n);
            QString arquivo;
            GeraXMLNota(false, QString(), arquivo);
            // An empty path means the invoice was skipped or failed, and GeraXMLNota has already
            // dealt with that; the loop simply goes on. Two files give a list of the form  "a" "b"
            // with a space at both ends.
            if (!arquivo.isEmpty()) {
                arquivos << arquivo;
                lista += u'"' + arquivo + QStringLiteral("\" ");
            }
            // Counts invoices handled, not files written, so the progress reaches the total even
            // when some fail.
            if (m_progresso)
                m_progresso(++feitos, int(numeros.size()));
            // Keeps the windows responsive during a long batch. Handlers of other events can run
            // at this point, between two invoices, so they must not open another invoice or start
            // a second batch.
            QCoreApplication::processEvents();
        }
        // Assigned only after the whole loop, while arquivos grows file by file. If an error ends
        // the loop early, arquivos keeps the files already written and listaAspas still has the
        // caller's value.
        listaAspas = lista;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{FB99DB68-3BFE-436F-A553-827FE7EBFED3}", e);
    }
}
