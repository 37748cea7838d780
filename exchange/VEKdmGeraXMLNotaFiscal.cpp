/*
 * Turns one stored invoice into rows of column name and value by running a header query first,
 * then an items query for the SQ_NOTA_FISCAL the header returned. When the header gives no row, a
 * third query finds out which joined row is missing. The read helpers are templates, so they serve
 * both the one-off ConsultaPrincipal and the db::Consulta statements a batch keeps prepared. An
 * open Lote switches AbreNotaFiscal to its own statements through the m_lote members; the read by
 * key and the pending list do not use them. The results of an earlier read are cleared before each
 * new one.
 */
#include "VEKdmGeraXMLNotaFiscal.h"
#include "core/ExigeModulo.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/db/Consulta.h"

using namespace vek;

namespace {

// Borrowed, not owned: nothing here deletes it, and the registered object sets it back to null in
// its destructor.
TdmGeraXMLNotaFiscal *g_dm = nullptr;

// The columns of one party copy under a prefix (REM_, DEST_, TRANSP_).
QString colunasParte(const QString &a, const QString &p, const QString &colunaNome)
{
    QStringList c;
    // The name column differs per table, so the caller passes it: NFR, REM_ and DESC_REMETENTE
    // give "NFR.DESC_REMETENTE AS REM_NOME".
    c << QStringLiteral("%1.%2 AS %3NOME").arg(a, colunaNome, p);
    const char *iguais[] = {"CPF_CNPJ", "IE", "TIPO_LOGRADOURO", "LOGRADOURO", "NUMERO", "BAIRRO", "DISTRITO", "CEP",
                            "COD_MUNICIPIO", "SIGLA_UF", "FONE_FAX"};
    for (const char *col : iguais)
        c << QStringLiteral("%1.%2 AS %3%2").arg(a, QLatin1String(col), p);
    // Six numbered complements per party; for i = 2 under REM_ the aliases are REM_TIPO_COMPL_02
    // and REM_COMPL_02.
    for (int i = 1; i <= 6; ++i) {
        c << QStringLiteral("%1.COD_TIPO_COMPLEMENTO%2 AS %3TIPO_COMPL_0%2").arg(a).arg(i).arg(p);
        c << QStringLiteral("%1.DESC_COMPLEMENTO%2 AS %3COMPL_0%2").arg(a).arg(i).arg(p);
    }
    c << QStringLiteral("%1.DESC_MUNICIPIO AS %2MUNICIPIO").arg(a, p) << QStringLiteral("%1.DESC_PAIS AS %2PAIS").arg(a, p)
      << QStringLiteral("%1.DESC_TIPO_IDENTIFICACAO AS %2TIPO_ID").arg(a, p);
    return c.join(QStringLiteral(", "));
}

// The invoice's columns and its joined rows, without the WHERE clause.
const QString &sqlNotaSemFiltro()
{
    // Built at the first call and shared by both filters below. All joins are inner: one missing
    // row hides the whole invoice, and a description found twice in TIPO_REQUERENTE or
    // TIPO_NATUREZA_OPERACAO returns the invoice twice. leNota copes with the extra rows, leMotivo
    // explains the missing ones.
    static const QString sql =
        QStringLiteral(
            "SELECT NF.SQ_NOTA_FISCAL, NF.NUMERO_NOTA, NF.SERIE_NOTA, NF.TIPO_NOTA, NF.NATUREZA_OPER, NF.COD_CFOP, "
            "NF.DESC_CFOP, NF.DATA_SAIDA_ENTRADA, NF.HORA, NF.DATA_EMISSAO, NF.COD_STATUS, NF.COD_TIPO_CRED_PRESUMIDO, "
            "NF.DESTI_IND_COOP, NF.RESSARC_CRDTO_PRESUMIDO, NF.DESC_MUNICIP_INI_TRANSP, NF.COD_MUNICIP_INI_TRANSP, "
            "NF.VLR_BS_CALC_ICMS_ST_OPER_PREST, NF.VLR_ICMS_ST_OPER_PREST, NF.VLR_CERTIF_CREDTO_PR, "
            "NF.VLR_CRED_PRES_PROD, NF.VLR_ICMS_RECOLHER, NF.VLR_FRETE, NF.SOMAR_FRETE_TOTAL_NOTA, "
            "NF.VLR_RESSARCIMENTO, NF.VLR_ICMS_FRTE, NF.VLR_TOTAL_PROD_PREST, NF.VLR_BASE_CALC_ICMS_OPER_PREST, "
            "NF.VLR_ICMS_OPER_PREST, NF.VLR_SEGURO, NF.VLR_OUTRAS_DESP_ACESSORIAIS, NF.VLR_TOTAL_IPI, "
            "NF.VLR_TOTAL_VEK, NF.COD_ALIQ_BC_FRETE, NF.COD_ALIQ_BC_CRED_PRES_FRETE, NF.NUMERO_DAE_ICMS, "
            "NF.TRANSP_TIPO, NF.TRANSP_JA_CONTRATADO, NF.TRANSP_FRETE_POR_CONTA, NF.TRANSP_IDENTIFICACAO, "
            "NF.TRANSP_PLACA, NF.TRANSP_RENAVAM, NF.VOL_QUANT, NF.VOL_NUMERO, NF.VOL_ESPECIE, NF.VOL_PESO_BRT, "
            "NF.VOL_MARCA, NF.VOL_PESO_LIQ, NF.DADOS_ADIC_GTA, NF.DADOS_ADIC_LIC_AMBIENTAL, NF.DADOS_ADICS_COMPLEM, "
            "E.COD_TIPO_EMITENTE, E.COD_UNID_ADM AS EMI_COD_UNID_ADM, E.CPF_CNPJ AS EMI_CPF_CNPJ, "
            "E.DESC_EMITENTE AS EMI_NOME, E.DESC_UNID_ADM AS EMI_DESC_UNID_ADM, E.INSC_ESTADUAL AS EMI_IE, "
            "E.CPF_RESPONSAVEL AS EMIT_CPF_RESPONSAVEL, TR.COD_TIPO_REQUERENTE, TNO.SQ_TIPO_NAT_OPERACAO, ")
        + colunasParte(QStringLiteral("NFR"), QStringLiteral("REM_"), QStringLiteral("DESC_REMETENTE"))
        + QStringLiteral(", ")
        + colunasParte(QStringLiteral("NFD"), QStringLiteral("DEST_"), QStringLiteral("DESC_DESTINATARIO"))
        + QStringLiteral(", ")
        + colunasParte(QStringLiteral("NFT"), QStringLiteral("TRANSP_"), QStringLiteral("DESC_TRANSPORTADOR"))
        // The copies belong to the invoice's key: two emitters may use the
        // same number and series.
        + QStringLiteral(
            " FROM NOTA_FISCAL NF "
            "INNER JOIN EMITENTE E ON E.COD_EMITENTE = NF.COD_EMITENTE "
            "INNER JOIN NF_DESTINATARIO NFD ON NFD.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL "
            "INNER JOIN NF_REMETENTE NFR ON NFR.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL "
            "INNER JOIN NF_TRANSPORTADOR NFT ON NFT.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL "
            "INNER JOIN TIPO_REQUERENTE TR ON TR.DESC_TIPO_REQUERENTE = NF.DESC_TIPO_REQUERENTE "
            "INNER JOIN TIPO_NATUREZA_OPERACAO TNO ON TNO.DESCRICAO = NF.NATUREZA_OPER ");
    return sql;
}

// By emitter and number, which may match more than one invoice; leNota picks the row to keep.
const QString &sqlNota()
{
    static const QString sql =
        sqlNotaSemFiltro() + QStringLiteral("WHERE NF.COD_EMITENTE = :COD_EMITENTE AND NF.NUMERO_NOTA = :NUMERO_NOTA");
    return sql;
}

const QString &sqlNotaChave()
{
    static const QString sql = sqlNotaSemFiltro() + QStringLiteral("WHERE NF.SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL");
    return sql;
}

// Every item of the invoice, also one whose unit has no row (its
// COD_UND_MEDIDA reads null and the writer refuses the file): an inner join
// would leave the item out and the file would no longer add up.
const QString kSqlItens = QStringLiteral(
    "SELECT I.ITEM_NOTA, I.SIGLA_UND, I.DESC_ITEM, I.COD_ORIGEM, I.QUANTIDADE_ITEM, I.VLR_TOTAL_ITEM, "
    "I.VLR_UNIT_ITEM, I.COD_ALIQ_ICMS_ITEM, I.COD_GRUPO, UM.COD_UND_MEDIDA, I.COD_CST, "
    "I.COD_BS_CALC_REDUZ_ITEM, I.COD_CRED_PRESUMIDO_ITEM "
    "FROM NF_ITENS_NOTA I LEFT JOIN UNIDADE_MEDIDA UM ON UM.SIGLA_UND_MEDIDA = I.SIGLA_UND "
    "WHERE I.SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL ORDER BY I.ITEM_NOTA");

// Why an invoice of the emitter reads as no row: which of the joined rows
// is missing. No row here: there is no such invoice.
const QString kSqlMotivoSemFiltro = QStringLiteral(
    "SELECT NF.COD_STATUS, NF.DESC_TIPO_REQUERENTE, NF.NATUREZA_OPER, "
    "(SELECT COUNT(*) FROM EMITENTE E WHERE E.COD_EMITENTE = NF.COD_EMITENTE) AS EMITENTE, "
    "(SELECT COUNT(*) FROM NF_REMETENTE R WHERE R.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL) AS REMETENTE, "
    "(SELECT COUNT(*) FROM NF_DESTINATARIO D WHERE D.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL) AS DESTINATARIO, "
    "(SELECT COUNT(*) FROM NF_TRANSPORTADOR T WHERE T.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL) AS TRANSPORTADOR, "
    "(SELECT COUNT(*) FROM TIPO_REQUERENTE TR WHERE TR.DESC_TIPO_REQUERENTE = NF.DESC_TIPO_REQUERENTE) AS REQUERENTE, "
    "(SELECT COUNT(*) FROM TIPO_NATUREZA_OPERACAO TNO WHERE TNO.DESCRICAO = NF.NATUREZA_OPER) AS NATUREZA "
    "FROM NOTA_FISCAL NF ");
// Must stay below kSqlMotivoSemFiltro, since objects at namespace level are initialised in the
// order they are defined. It takes the same parameters as sqlNota(), because one filter is bound
// to both.
const QString kSqlMotivo = kSqlMotivoSemFiltro +
                           QStringLiteral("WHERE NF.COD_EMITENTE = :COD_EMITENTE AND NF.NUMERO_NOTA = :NUMERO_NOTA");
const QString kSqlMotivoChave = kSqlMotivoSemFiltro + QStringLiteral("WHERE NF.SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL");

// Names are put in upper case so that lookups such as "COD_STATUS" do not depend on the case the
// database reports. Two columns of the same name would leave only the later value in the hash,
// which is why the party columns carry prefixes.
template <class Q>
LinhaXML linhaDe(const Q &q)
{
    LinhaXML l;
    const auto &cols = q.colunas();
    for (int i = 0; i < cols.size(); ++i)
        l.insert(cols.at(i).nome.toUpper(), q.valor(i));
    return l;
}

} // namespace

TdmGeraXMLNotaFiscal *dmGeraXMLNotaFiscal() { return g_dm; }
void defineDmGeraXMLNotaFiscal(TdmGeraXMLNotaFiscal *dm) { g_dm = dm; }

TdmGeraXMLNotaFiscal::TdmGeraXMLNotaFiscal(TdmPrincipal *dm) : m_dm(dm) {}

TdmGeraXMLNotaFiscal::~TdmGeraXMLNotaFiscal()
{
    // Destroying an instance that is not the registered one leaves the registration alone.
    if (g_dm == this)
        g_dm = nullptr;
}

// The module given to the constructor wins; otherwise dmPrincipal() is asked on each call, so it
// may be registered after this object is built.
TdmPrincipal &TdmGeraXMLNotaFiscal::dm() const { return exigeModulo(m_dm ? m_dm : dmPrincipal(), "dmPrincipal"); }

namespace {

// The parameters of a read: the emitter and number, or the invoice's key.
using Filtro = QList<QPair<QString, QString>>;

// Binds by name: each name in the filter has to be a placeholder of the statement.
template <class Q>
void defineFiltro(Q &q, const Filtro &filtro)
{
    for (const auto &[nome, valor] : filtro)
        q.define(nome, valor);
}

Filtro filtroNumero(const QString &emitente, const QString &numeroNota)
{
    return {{QStringLiteral("COD_EMITENTE"), emitente}, {QStringLiteral("NUMERO_NOTA"), numeroNota}};
}

// Leaves nota as it was when there is no row, so the caller must clear it first and can then take
// an empty row as "not found".
template <class Q>
void leNota(Q &q, const Filtro &filtro, LinhaXML &nota)
{
    defineFiltro(q, filtro);
    q.executa();
    if (q.proxima())
        nota = linhaDe(q);
    // A number the emitter used twice (a corrupt invoice's placeholder and
    // the invoice) is written from its valid row.
    while (q.proxima()) {
        const LinhaXML outra = linhaDe(q);
        // Only a kept row in status 7 gives way to the next one: statuses 7, 2, 2 keep the second
        // row, and 2, 7 keeps the first. The query has no ORDER BY, so between two valid rows the
        // one delivered first stays.
        if (nota.value(QStringLiteral("COD_STATUS")).inteiro() == 7)
            nota = outra;
    }
}

// Needs a header row that was found. The key comes from that row, so the items belong to the
// invoice leNota chose even where its number is used twice. Rows are appended, so the list must
// start empty.
template <class Q>
void leItens(Q &q, const LinhaXML &nota, QList<LinhaXML> &itens)
{
    q.define(QStringLiteral("SQ_NOTA_FISCAL"), nota.value(QStringLiteral("SQ_NOTA_FISCAL")));
    q.executa();
    while (q.proxima())
        itens.append(linhaDe(q));
}

// Returns a text in every case. Each count of zero adds one reason, and the reasons are joined: no
// sender copy and an unknown requester type "X" give "dados do remetente ausentes; tipo de
// requerente "X" não cadastrado".
template <class Q>
QString leMotivo(Q &q, const Filtro &filtro)
{
    defineFiltro(q, filtro);
    q.executa();
    QStringList faltas;
    bool existe = false;
    while (q.proxima()) {
        existe = true;
        const auto falta = [&](const char *coluna) { return q.valor(QString::fromLatin1(coluna)).inteiro() == 0; };
        if (falta("EMITENTE"))
            faltas << QStringLiteral("emitente não cadastrado");
        if (falta("REMETENTE"))
            faltas << QStringLiteral("dados do remetente ausentes");
        if (falta("DESTINATARIO"))
            faltas << QStringLiteral("dados do destinatário ausentes");
        if (falta("TRANSPORTADOR"))
            faltas << QStringLiteral("dados do transportador ausentes");
        if (falta("REQUERENTE"))
            faltas << QStringLiteral("tipo de requerente \"%1\" não cadastrado")
                          .arg(q.valor(QStringLiteral("DESC_TIPO_REQUERENTE")).texto());
        if (falta("NATUREZA"))
            faltas << QStringLiteral("natureza da operação \"%1\" não cadastrada")
                          .arg(q.valor(QStringLiteral("NATUREZA_OPER")).texto());
    }
    if (!existe)
        return QStringLiteral("nota não encontrada");
    // A number with two rows can report the same gap twice.
    faltas.removeDuplicates();
    // No gap is found when, for example, the missing row was added between the two reads; the
    // general text keeps the reason from being empty.
    return faltas.isEmpty() ? QStringLiteral("dados da nota não encontrados") : faltas.join(QStringLiteral("; "));
}

} // namespace

void TdmGeraXMLNotaFiscal::AbreNotaFiscal(const QString &numeroNota)
{
    m_nota.clear();
    m_itens.clear();
    m_motivoSemNota.clear();
    // Set before the read, so NumeroPedido() names this invoice even when the database throws.
    m_numeroPedido = numeroNota;
    const Filtro filtro = filtroNumero(dm().CodEmitenteAtual(), numeroNota);
    if (m_loteNota) {
        leNota(*m_loteNota, filtro, m_nota);
        if (!m_nota.isEmpty()) {
            leItens(*m_loteItens, m_nota, m_itens);
        } else {
            // Prepared only when a read finds nothing, and run inside the batch's transaction.
            db::Consulta q(*m_loteTransacao, kSqlMotivo);
            m_motivoSemNota = leMotivo(q, filtro);
        }
        // Without this return the invoice would be read again by le() and its items appended a
        // second time.
        return;
    }
    le(sqlNota(), kSqlMotivo, filtro);
}

// Does not use an open batch, whose header statement filters by number; it goes through le() with
// statements of its own.
void TdmGeraXMLNotaFiscal::AbreNotaFiscalChave(const QString &sqNotaFiscal)
{
    m_nota.clear();
    m_itens.clear();
    m_motivoSemNota.clear();
    m_numeroPedido.clear();
    le(sqlNotaChave(), kSqlMotivoChave, {{QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal}});
    // The number is known only after the read; without a row the key takes its place, so a message
    // can still name what was asked for.
    m_numeroPedido = m_nota.isEmpty() ? sqNotaFiscal : m_nota.value(QStringLiteral("NUMERO_NOTA")).texto();
}

// Expects the result members to be cleared by the caller. Both statements receive the same filter,
// so sqlNota and sqlMotivo must have the same placeholders.
void TdmGeraXMLNotaFiscal::le(const QString &sqlNota, const QString &sqlMotivo, const Filtro &filtro)
{
    {
        // The inner block ends this statement's life before the next one is created.
        ConsultaPrincipal q(dm(), sqlNota);
        leNota(q, filtro, m_nota);
    }
    if (m_nota.isEmpty()) {
        ConsultaPrincipal q(dm(), sqlMotivo);
        m_motivoSemNota = leMotivo(q, filtro);
        return;
    }
    ConsultaPrincipal q(dm(), kSqlItens);
    leItens(q, m_nota, m_itens);
}

// The batch lives in the module's members, so the module must outlive it and only one may be open
// at a time. The emitter is not fixed here: AbreNotaFiscal binds the current one at each read.
TdmGeraXMLNotaFiscal::Lote::Lote(TdmGeraXMLNotaFiscal &dm) : m_dm(dm)
{
    m_dm.m_loteTransacao = m_dm.dm().MainConnection().iniciaTransacao();
    m_dm.m_loteNota = std::make_unique<db::Consulta>(*m_dm.m_loteTransacao, sqlNota());
    m_dm.m_loteItens = std::make_unique<db::Consulta>(*m_dm.m_loteTransacao, kSqlItens);
}

TdmGeraXMLNotaFiscal::Lote::~Lote()
{
    // The statements were created on the transaction, so they go before it is committed and
    // released.
    m_dm.m_loteNota.reset();
    m_dm.m_loteItens.reset();
    // An exception leaving a destructor would end the program, so a failed commit stops here.
    try {
        if (m_dm.m_loteTransacao && m_dm.m_loteTransacao->ativa())
            m_dm.m_loteTransacao->commit();
    } catch (const std::exception &) {
        // A read-only batch has nothing to lose; the transaction goes with the object.
    }
    // With the member null again, AbreNotaFiscal returns to one-off statements.
    m_dm.m_loteTransacao.reset();
}

// Lists numbers, not keys: a number with two pending rows appears twice.
QStringList TdmGeraXMLNotaFiscal::ObtemNotasPendentes()
{
    QStringList numeros;
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT NUMERO_NOTA FROM NOTA_FISCAL WHERE COD_EMITENTE = :COD_EMITENTE "
                                             "AND COD_STATUS IN (2, 3) ORDER BY NUMERO_NOTA"));
    q.define(QStringLiteral("COD_EMITENTE"), dm().CodEmitenteAtual());
    q.executa();
    while (q.proxima())
        numeros << q.valor(0).texto();
    return numeros;
}
