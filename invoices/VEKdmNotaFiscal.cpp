/*
 * Keeps the invoice headers of NOTA_FISCAL: the sets the windows show, the insert and rewrite of a
 * header, its status, print count and protocol, its checksum, and the repair, recovery, deletion
 * and restore of whole invoices. One column table, colunasNota, feeds the SQL text, the mapping to
 * the invoice object and the checksum's SELECT. A store goes from the window's current row through
 * MontaNotaFiscal to InsereNotaFiscal or AtualizaNotaFiscal. Writes run inside a UnidadeTrabalho
 * that is confirmed last, so leaving early drops them. Status, print and protocol changes
 * recompute URXCRC before they confirm; a draft carries a random save mark in that same column.
 */
#include "VEKdmNotaFiscal.h"
#include "NotaAlterada.h"
#include "core/ExigeModulo.h"
#include "core/MensagensErro.h"
#include "LeituraTexto.h"
#include "core/URXRegistroConjunto.h"
#include "core/ReconciliaErro.h"
#include "VEKDatamoduleEmissaoNota.h"
#include "VEKdmDestinatario.h"
#include "VEKdmItensNota.h"
#include "VEKdmRemetente.h"
#include "VEKdmSequenciaNumerica.h"
#include "VEKdmTransportador.h"
#include "core/BackupTabelas.h"
#include "ChavesRestauracao.h"
#include "core/Relogio.h"
#include "core/UnidadeTrabalho.h"
#include "core/URXFWUtils.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKUtils.h"
#include "core/VEKobjNotaFiscal.h"
#include "core/VEKobjRemetDestinTransp.h"
#include "log/Log.h"
#include "platform/db/Consulta.h"
#include "platform/db/LoteComandos.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/text/FormatoBr.h"
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <future>
#include <stdexcept>

using namespace vek;

namespace {

// Set through defineDmNotaFiscal and not owned here. It is null before the first call, so code
// that reaches it through dmNotaFiscal has to allow for that.
TdmNotaFiscal *g_dmNotaFiscal = nullptr;

// ---- the header's columns and the invoice object's properties

enum class Tipo { Texto, Inteiro, Dinheiro, Data, DataHora };

// One header column tied to the invoice object: le gives the property as a database value, escreve
// sets the property from one. Both are plain function pointers, so the lambdas the COL_ macros put
// here must capture nothing.
struct ColunaNota {
    const char *nome;
    Tipo tipo;
    db::Valor (*le)(const TNotaFiscal &);
    void (*escreve)(TNotaFiscal &, const db::Valor &);
};

// A date the object never received is day zero of the date scale (as the
// program has always stored it), never null.
QDate dataOuZero(const QDateTime &d) { return d.isValid() ? d.date() : vek::dataHoraZero().date(); }
// The same day-zero rule for a column that keeps its time of day; dataOuZero drops the time.
QDateTime dataHoraOuZero(const QDateTime &d) { return d.isValid() ? d : vek::dataHoraZero(); }
// Reading does not mirror writing. A null column becomes an invalid QDateTime, and when that
// object is stored the two functions above turn it into day zero, so a null does not survive a
// read and a rewrite.
QDateTime dataHoraDe(const db::Valor &v) { return v.ehNulo() ? QDateTime() : v.dataHora(); }

// The first argument becomes the SQL name, the second names the getter and, with "set" in front,
// the setter. COL_TEXTO(HORA, Hora) yields the name "HORA", reads n.Hora() and writes
// n.setHora(...). The compiler therefore checks the property but not the column name, which fails
// only when a statement runs.
#define COL_TEXTO(col, prop)                                                                                   \
    ColunaNota{#col, Tipo::Texto, [](const TNotaFiscal &n) -> db::Valor { return n.prop(); },                  \
               [](TNotaFiscal &n, const db::Valor &v) { n.set##prop(v.texto()); }}
// The database value is narrowed to int on its way into the object, so a column listed with this
// macro must hold values within int's range.
#define COL_INTEIRO(col, prop)                                                                                 \
    ColunaNota{#col, Tipo::Inteiro, [](const TNotaFiscal &n) -> db::Valor { return n.prop(); },                \
               [](TNotaFiscal &n, const db::Valor &v) { n.set##prop(int(v.inteiro())); }}
// Amounts pass through Money in both directions, never through a floating-point variable here. The
// volume columns VOL_NUMERO, VOL_QUANT and the two weights use it as well.
#define COL_DINHEIRO(col, prop)                                                                                \
    ColunaNota{#col, Tipo::Dinheiro, [](const TNotaFiscal &n) -> db::Valor { return n.prop().paraValor(); },   \
               [](TNotaFiscal &n, const db::Valor &v) { n.set##prop(Money::deValor(v)); }}
// Only the date part is written; on reading, the value comes back as a date-time through
// dataHoraDe.
#define COL_DATA(col, prop)                                                                                    \
    ColunaNota{#col, Tipo::Data, [](const TNotaFiscal &n) -> db::Valor { return dataOuZero(n.prop()); },       \
               [](TNotaFiscal &n, const db::Valor &v) { n.set##prop(dataHoraDe(v)); }}
// Keeps date and time. DATA_HORA_PROTOCOLO is the column that uses it, and a header without a
// protocol is inserted with day zero in it.
#define COL_DATAHORA(col, prop)                                                                                \
    ColunaNota{#col, Tipo::DataHora, [](const TNotaFiscal &n) -> db::Valor { return dataHoraOuZero(n.prop()); }, \
               [](TNotaFiscal &n, const db::Valor &v) { n.set##prop(dataHoraDe(v)); }}

// The 66 columns a header's checksum is taken over (every column but the
// six party copies and DATA_CANCELAMENTO_ONLINE), in table order; an insert
// writes them and the six copies.
const QList<ColunaNota> &colunasNota()
{
    // Order counts. nomesColunas and valoresInsercao each walk this list, and InsereNotaFiscal and
    // the restore pair names and values by position. An entry added here enters the insert, the
    // rewrite, the restore and the checksum's SELECT at once, so the table must have the column
    // before the program runs with it.
    static const QList<ColunaNota> c{
        COL_TEXTO(SQ_NOTA_FISCAL, SqNotaFiscal),
        COL_TEXTO(NUMERO_NOTA, NumeroNota),
        COL_TEXTO(SERIE_NOTA, SerieNota),
        COL_TEXTO(COD_EMITENTE, CodEmitente),
        COL_INTEIRO(COD_CFOP, CodCfop),
        COL_INTEIRO(COD_MUNICIP_INI_TRANSP, CodMunicipIniTransp),
        COL_INTEIRO(COD_STATUS, CodStatus),
        COL_TEXTO(DADOS_ADIC_GTA, DadosAdicGta),
        COL_TEXTO(DADOS_ADIC_LIC_AMBIENTAL, DadosAdicLicAmbiental),
        COL_TEXTO(DADOS_ADICS_COMPLEM, DadosAdicsComplem),
        COL_DATA(DATA_EMISSAO, DataEmissao),
        COL_DATA(DATA_SAIDA_ENTRADA, DataSaidaEntrada),
        COL_TEXTO(DESC_CFOP, DescCfop),
        COL_TEXTO(DESC_MUNICIP_INI_TRANSP, DescMunicipIniTransp),
        COL_TEXTO(DESC_TIPO_CIRC, DescTipoCirc),
        COL_TEXTO(DESC_TIPO_REQUERENTE, DescTipoRequerente),
        COL_TEXTO(DESTI_IND_COOP, DestiIndCoop),
        COL_INTEIRO(EMIT_COD_MUNICIP, EmitCodMunicip),
        COL_TEXTO(EMIT_COD_UNID_ADM, EmitCodUnidAdm),
        COL_TEXTO(EMIT_DESC_MUNICIP, EmitDescMunicip),
        COL_TEXTO(EMIT_DESCRICAO_SRF, EmitDescricaoSrf),
        COL_TEXTO(EMIT_ENTID_AUTORIZ_EMISSAO, EmitEntidAutorizEmissao),
        COL_TEXTO(HORA, Hora),
        COL_TEXTO(INSC_EST_SUBST_TRIBUT, InscEstSubstTribut),
        COL_TEXTO(NATUREZA_OPER, NaturezaOper),
        COL_TEXTO(RESSARC_CRDTO_PRESUMIDO, RessarcCrdtoPresumido),
        COL_TEXTO(SOMAR_FRETE_TOTAL_NOTA, SomarFreteTotalNota),
        COL_TEXTO(TIPO_NOTA, TipoNota),
        COL_TEXTO(TRANSP_FRETE_POR_CONTA, TranspFretePorConta),
        COL_TEXTO(TRANSP_JA_CONTRATADO, TranspJaContratado),
        COL_TEXTO(TRANSP_PLACA, TranspPlaca),
        COL_TEXTO(TRANSP_RENAVAM, TranspRenavam),
        COL_TEXTO(TRANSP_TIPO, TranspTipo),
        COL_TEXTO(TRANSP_IDENTIFICACAO, TranspIdentificacao),
        COL_DINHEIRO(VLR_ALIQ_FRETE, VlrAliqFrete),
        COL_DINHEIRO(VLR_BASE_CALC_ICMS_OPER_PREST, VlrBaseCalcIcmsOperPrest),
        COL_DINHEIRO(VLR_BS_CALC_ICMS_ST_OPER_PREST, VlrBsCalcIcmsStOperPrest),
        COL_DINHEIRO(VLR_CERTIF_CREDTO_PR, VlrCertifCredtoPr),
        COL_DINHEIRO(VLR_CREDTO_PRES, VlrCredtoPres),
        COL_DINHEIRO(VLR_FRETE, VlrFrete),
        COL_DINHEIRO(VLR_ICMS_FRTE, VlrIcmsFrte),
        COL_DINHEIRO(VLR_ICMS_OPER_PREST, VlrIcmsOperPrest),
        COL_DINHEIRO(VLR_ICMS_RECOLHER, VlrIcmsRecolher),
        COL_DINHEIRO(VLR_ICMS_ST_OPER_PREST, VlrIcmsStOperPrest),
        COL_DINHEIRO(VLR_OUTRAS_DESP_ACESSORIAIS, VlrOutrasDespAcessoriais),
        COL_DINHEIRO(VLR_SEGURO, VlrSeguro),
        COL_DINHEIRO(VLR_TOTAL_IPI, VlrTotalIpi),
        COL_DINHEIRO(VLR_TOTAL_VEK, VlrTotalVek),
        COL_DINHEIRO(VLR_TOTAL_PROD_PREST, VlrTotalProdPrest),
        COL_DINHEIRO(VLR_CRED_PRES_PROD, VlrCredPresProd),
        COL_DINHEIRO(VLR_RESSARCIMENTO, VlrRessarcimento),
        COL_TEXTO(VOL_ESPECIE, VolEspecie),
        COL_TEXTO(VOL_MARCA, VolMarca),
        COL_DINHEIRO(VOL_NUMERO, VolNumero),
        COL_DINHEIRO(VOL_QUANT, VolQuant),
        COL_DINHEIRO(VOL_PESO_BRT, VolPesoBrt),
        COL_DINHEIRO(VOL_PESO_LIQ, VolPesoLiq),
        COL_INTEIRO(NUMERO_IMPRESSAO, NumeroImpressao),
        COL_INTEIRO(COD_ALIQ_BC_FRETE, CodAliqBcFrete),
        COL_INTEIRO(COD_ALIQ_BC_CRED_PRES_FRETE, CodAliqBcCredPresFrete),
        COL_INTEIRO(COD_TIPO_CRED_PRESUMIDO, CodTipoCredPresumido),
        COL_TEXTO(NUMERO_DAE_ICMS, NumeroDaeIcms),
        COL_TEXTO(PROTOCOLO_ENVIO_CORVIX, ProtocoloEnvioCorvix),
        COL_DATAHORA(DATA_HORA_PROTOCOLO, DataHoraProtocolo),
        COL_TEXTO(VERSAO, Versao),
        COL_TEXTO(URXCRC, URXCRC),
    };
    return c;
}

// The names in the order of colunasNota, which is the order valoresInsercao gives its values in;
// callers that append names of their own must append the matching values in the same order.
QStringList nomesColunas()
{
    QStringList r;
    for (const ColunaNota &c : colunasNota())
        r << QLatin1String(c.nome);
    return r;
}

// A column's value from the object; an empty number or series is null (a
// draft has neither).
db::Valor valorColuna(const ColunaNota &c, const TNotaFiscal &n)
{
    // Null and the empty string differ for the queries. A null number never equals another, so
    // drafts do not match a number row in a join, and a condition such as NUMERO_NOTA <> '' leaves
    // them out as well.
    db::Valor v = c.le(n);
    const QLatin1String nome(c.nome);
    if ((nome == QLatin1String("NUMERO_NOTA") || nome == QLatin1String("SERIE_NOTA")) && v.texto().isEmpty())
        return {};
    return v;
}

// The six party copies of the header and where each comes from.
struct CopiaParte {
    // The column of NOTA_FISCAL that holds the copy.
    const char *coluna;
    // The getter of the party on the invoice object, as a pointer to member; it may return null
    // when the invoice has no such party.
    TRemetDestinTransp *(TNotaFiscal::*parte)() const;
    // True takes the party's name, false its CPF or CNPJ.
    bool nome;
};
// The order is relied on elsewhere: sender at 0 and 1, recipient at 2 and 3, carrier at 4 and 5,
// each name before its document. partesDosPacotes fills its entries by those positions and the
// restore appends them under these column names, so reordering one side alone would put names in
// the wrong columns.
const CopiaParte kCopias[] = {
    {"DESC_REMETENTE", &TNotaFiscal::Remetente, true},
    {"REMETENTE_CPF_CNPJ", &TNotaFiscal::Remetente, false},
    {"DESC_DESTINATARIO", &TNotaFiscal::Destinatario, true},
    {"DESTINATARIO_CPF_CNPJ", &TNotaFiscal::Destinatario, false},
    {"DESC_TRANSPORTADOR", &TNotaFiscal::Transportador, true},
    {"TRANSPORTADOR_CPF_CNPJ", &TNotaFiscal::Transportador, false},
};

// The header's copy of a party's name or document, as the invoice object
// holds it (empty without the party).
db::Valor valorCopiaParte(const CopiaParte &c, const TNotaFiscal &nota)
{
    // Calls the getter the entry points at on this invoice; valorCopiaParte itself thus needs no
    // case per party.
    const TRemetDestinTransp *p = (nota.*c.parte)();
    return p ? (c.nome ? p->DescRemetDestinTransp() : p->CpfCnpj()) : QString();
}

// RecuperaNota uses this to leave the copies out of a recovered draft; they are written again from
// the party objects when the draft is stored.
bool ehCopiaParte(const QString &coluna)
{
    for (const CopiaParte &c : kCopias)
        if (coluna == QLatin1String(c.coluna))
            return true;
    return false;
}

using vek::notas::leInteiro;

// Dates and date-times the program hands over: "dd/MM/yyyy" with an optional
// "hh:mm[:ss]", or ISO. Explicit formats: the reading never depends on the
// machine's settings.
QDateTime leDataHora(const QString &texto)
{
    // Blank text matches neither form and ends in EDataInvalida, so a caller for whom a blank date
    // has a meaning must test for it first, as AtualizaStatusNota does.
    const QString t = texto.trimmed();
    // Group 1 is the date and group 2 the time, empty when absent. "5/3/2024 9:07" gives
    // "5/3/2024" and "9:07". The anchors refuse trailing text, which then goes to the ISO reading.
    static const QRegularExpression kBr(QStringLiteral("^(\\d{1,2}/\\d{1,2}/\\d{4})(?:\\s+(\\d{1,2}:\\d{2}(?::\\d{2})?))?$"));
    QDateTime r;
    if (const auto m = kBr.match(t); m.hasMatch()) {
        const QDate d = text::leData(m.captured(1));
        QTime h(0, 0);
        if (!m.captured(2).isEmpty()) {
            // Seconds are tried first. "9:07" fails that format and is read by the second one;
            // "9:07:30" is taken at once. Without a time group, h stays at midnight.
            h = QTime::fromString(m.captured(2), QStringLiteral("H:mm:ss"));
            if (!h.isValid())
                h = QTime::fromString(m.captured(2), QStringLiteral("H:mm"));
        }
        // Text can have the right shape and still be impossible. "10/05/2024 25:00" matches the
        // pattern but gives no valid time, so r stays invalid and the throw below answers for it.
        if (d.isValid() && h.isValid())
            r = QDateTime(d, h);
    } else {
        // Text that is not in the day/month/year form is taken as ISO, for instance
        // "2024-05-10T09:07:00". A date alone that the date-time reading refuses is tried as a
        // plain date and put at midnight.
        r = QDateTime::fromString(t, Qt::ISODate);
        if (!r.isValid()) {
            const QDate d = QDate::fromString(t, Qt::ISODate);
            if (d.isValid())
                r = QDateTime(d, QTime(0, 0));
        }
    }
    if (!r.isValid())
        throw EDataInvalida(texto, true);
    return r;
}

// The fixed part of the checksum text of a placeholder header. URXCRCInvalida adds the number to
// it, so changing it would give new placeholders a mark different from those already stored.
const char *const kMarcadorInvalida = "5A1E0C7F3B9D42E6A8C0D4F1B7E3A9"; // 30 hex digits

} // namespace

TdmNotaFiscal *dmNotaFiscal() { return g_dmNotaFiscal; }
void defineDmNotaFiscal(TdmNotaFiscal *dm) { g_dmNotaFiscal = dm; }

// Lets the number sequence change an invoice's status without knowing this class. The function
// given to it keeps a reference to the header module, so that module must live as long as the
// sequence may call it.
void ligaSequenciaNumerica(TdmSequenciaNumerica &sequencia, TdmNotaFiscal &notas)
{
    sequencia.DefineAtualizaStatusNota([&notas](const QString &numero, const QString &serie, const QString &status,
                                                const QString &dataCancelamento) {
        notas.AtualizaStatusNota(numero, serie, status, dataCancelamento);
    });
}

// ---------------------------------------------------------------- construction

TdmNotaFiscal::TdmNotaFiscal(TdmPrincipal *dm, dataset::ConjuntoDados *cdsStatus)
    : cdsNotaFiscal(QStringLiteral("cdsNotaFiscal")), cdsNotaFiscalHASH(QStringLiteral("cdsNotaFiscalHASH")),
      cdsNotaFiscalExportarXML(QStringLiteral("cdsNotaFiscalExportarXML")),
      cdsNotaFiscalExportarBkp(QStringLiteral("cdsNotaFiscalExportarBkp")), m_dm(dm)
{
    // Both functions ask dm() each time they are called. Nothing in this constructor needs the
    // main module outside a lambda, and each read runs in whatever transaction is current at that
    // moment, so it sees what the open unit of work has written.
    dataset::Provedor prv;
    prv.conexao = [this]() -> db::Conexao & { return this->dm().MainConnection(); };
    prv.transacaoAtual = [this] { return this->dm().TransacaoAtual(); };

    cdsNotaFiscal.defineProvedor(prv);
    // A taxpayer's list grows to some hundred thousand invoices: the open
    // reads their keys in the list's order (by number) and the window reads
    // the rows it shows, a page at a time; its search asks the database.
    cdsNotaFiscal.defineSql(sqlListaNotas(QString()));
    // Rows come 100 at a time, with %1 standing for the keys of the page. The key column named
    // here must be the one sqlListaNotas selects, or the pages could not be matched to the list.
    cdsNotaFiscal.defineLeituraSobDemanda(100, QStringLiteral("SQ_NOTA_FISCAL"),
                                          QStringLiteral("SELECT * FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL IN (%1)"));
    // Edits made in the window are written back by this key alone, so SQ_NOTA_FISCAL must be
    // filled before a new row is applied.
    cdsNotaFiscal.defineAtualizacao(QStringLiteral("NOTA_FISCAL"), {QStringLiteral("SQ_NOTA_FISCAL")});
    cdsNotaFiscal.aoErroAplicacao = [this](dataset::ConjuntoDados &c, const dataset::ErroAplicacao &e) {
        return cdsNotaFiscalReconcileError(c, e);
    };
    declaraCampos(cdsStatus);
    cdsNotaFiscal.aoNovoRegistro = [this](dataset::ConjuntoDados &c) { novoRegistro(c); };
    cdsNotaFiscal.aposRolar = [this](dataset::ConjuntoDados &) { rolou(); };

    // The statement asks by number and series without the emitter, so the set can hold more than
    // one row; GravaURXCRCNota walks them all and writes each by its own key.
    cdsNotaFiscalHASH.defineProvedor(prv);
    cdsNotaFiscalHASH.defineSql(SelecaoURXCRC() +
                                QStringLiteral(" WHERE NF.NUMERO_NOTA = :NUMERO_NOTA AND NF.SERIE_NOTA = :SERIE_NOTA "
                                               "ORDER BY NF.NUMERO_NOTA"));

    cdsNotaFiscalExportarXML.defineProvedor(prv);
    // Read as the window shows it: the open reads the keys of the emitter's
    // transmitted invoices, in number order, and each page of rows comes
    // from the four tables by key. (The keys alone through the joins cost a
    // taxpayer's list as much as the whole list.)
    cdsNotaFiscalExportarXML.defineSql(QStringLiteral(
        "SELECT NF.SQ_NOTA_FISCAL FROM NOTA_FISCAL NF "
        "WHERE NF.COD_STATUS IN (5,6,9) and NF.COD_EMITENTE = :COD_EMITENTE "
        "ORDER BY NF.NUMERO_NOTA"));
    cdsNotaFiscalExportarXML.defineLeituraSobDemanda(
        100, QStringLiteral("SQ_NOTA_FISCAL"),
        QStringLiteral("SELECT NF.NUMERO_NOTA, NF.VERSAO, S.DESC_STATUS, NF.TIPO_NOTA, "
                       "NF.NATUREZA_OPER, R.DESC_REMETENTE, R.CPF_CNPJ AS CPF_CNPJ_REMET, D.DESC_DESTINATARIO, "
                       "D.CPF_CNPJ AS CPF_CNPJ_DEST, NF.SQ_NOTA_FISCAL "
                       "FROM NOTA_FISCAL NF "
                       "LEFT JOIN STATUS S ON S.COD_STATUS = NF.COD_STATUS "
                       "LEFT JOIN NF_REMETENTE R ON R.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL "
                       "LEFT JOIN NF_DESTINATARIO D ON D.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL "
                       "WHERE NF.SQ_NOTA_FISCAL IN (%1)"));
    // The tick of a row comes from the set of ticked keys, so that ticking
    // many rows edits none (and reads none not read yet).
    cdsNotaFiscalExportarXML.declaraCalculado({.nome = QStringLiteral("SELECAO"), .rotulo = QStringLiteral("[ X ]")},
                                              db::Tipo::VarChar, 5);
    // Hidden in the window but needed in the set: the tick calculation and MarcaNotaExportar both
    // find a row's entry in m_marcadasExportar by this key.
    cdsNotaFiscalExportarXML.declara({.nome = QStringLiteral("SQ_NOTA_FISCAL"), .visivel = false});
    cdsNotaFiscalExportarXML.aoCalcularCampos = [this](dataset::ConjuntoDados &c) {
        const bool marcada = m_marcadasExportar.contains(c.valor(QStringLiteral("SQ_NOTA_FISCAL")).texto());
        // The tick is text, "true" or "false", which is why the calculated field above has a width
        // of 5.
        c.defineValor(QStringLiteral("SELECAO"), marcada ? QStringLiteral("true") : QStringLiteral("false"));
    };
    // Closing the set drops the ticks. They must therefore be given after an open:
    // AbreNotasExportarXML closes first, so ticks set before it are lost.
    cdsNotaFiscalExportarXML.antesDeFechar = [this](dataset::ConjuntoDados &) { m_marcadasExportar.clear(); };

    cdsNotaFiscalExportarBkp.defineProvedor(prv);
    // Headers issued 90 days ago or earlier, counted from the database server's date. On 31 March
    // of a common year the limit is 31 December, which is itself included.
    cdsNotaFiscalExportarBkp.defineSql(
        QStringLiteral("SELECT * FROM NOTA_FISCAL NF WHERE NF.DATA_EMISSAO <= CURRENT_DATE - 90"));

    // The backup takes every header of every emitter (not the current
    // emitter's working set).
    m_registroBackup = std::make_unique<backup::RegistroTabela>(backup::TabelaBackup{
        .nome = QStringLiteral("Nota_Fiscal"),
        .exporta =
            [this] {
                // The packet takes every column and every emitter, while the restore reads back
                // the columns of colunasNota and gets the party copies from the packets beside
                // this one.
                return backup::PacoteDaConsulta(this->dm(), QStringLiteral("NOTA_FISCAL"),
                                                QStringLiteral("SELECT * FROM NOTA_FISCAL ORDER BY SQ_NOTA_FISCAL"));
            },
        .restaura = [this](const QString &arquivo) { return RestauraNotasFiscais(arquivo); }});
}

TdmNotaFiscal::~TdmNotaFiscal()
{
    // Only when the global still points here: if another instance has been registered meanwhile,
    // destroying this one must not unregister it.
    if (g_dmNotaFiscal == this)
        g_dmNotaFiscal = nullptr;
}

void TdmNotaFiscal::declaraCampos(dataset::ConjuntoDados *cdsStatus)
{
    // A field's name, its label for messages and the tag handed to the data set; the tag's meaning
    // lies with the code that reads it, so it is passed on unchanged.
    struct Def {
        const char *nome;
        const char *rotulo;
        int tag;
    };
    // In the order the issue check looks for the first missing field.
    static const Def kCampos[] = {
        {"SQ_NOTA_FISCAL", "SEQUÊNCIAL NOTA FISCAL", 0},
        {"NUMERO_NOTA", "NÚMERO NOTA", 1},
        {"SERIE_NOTA", "SÉRIE NOTA", 2},
        {"COD_EMITENTE", "EMITENTE (CÓDIGO)", 2},
        {"COD_CFOP", "CFOP", 2},
        {"COD_MUNICIP_INI_TRANSP", "MUNICÍPIO DE INÍCIO DE TRANSPORTE", 2},
        {"COD_STATUS", "STATUS", 2},
        {"DADOS_ADIC_GTA", "GTA", 0},
        {"DADOS_ADIC_LIC_AMBIENTAL", "LICENÇA AMBIENTAL", 0},
        {"DADOS_ADICS_COMPLEM", "INFORMAÇÕES COMPLEMENTARES", 0},
        {"DATA_EMISSAO", "DATA EMISSÃO", 2},
        {"DATA_SAIDA_ENTRADA", "DATA SAÍDA / ENTRADA", 2},
        {"DESC_CFOP", "CFOP", 2},
        {"DESC_MUNICIP_INI_TRANSP", "MUNICÍPIO DE INÍCIO DE TRANSPORTE", 2},
        {"DESC_TIPO_CIRC", "TIPO CIRCULAÇÃO", 2},
        {"DESC_TIPO_REQUERENTE", "TIPO DE REQUERENTE", 2},
        {"DESTI_IND_COOP", "", 2},
        {"EMIT_COD_MUNICIP", "EMITENTE - CÓDIGO MUNICÍPIO", 2},
        {"EMIT_COD_UNID_ADM", "EMITENTE - CÓDIGO UNIDADE ADMINISTRATIVA", 2},
        {"EMIT_DESC_MUNICIP", "EMITENTE - DESCRIÇÃO MUNICÍPIO", 2},
        {"EMIT_DESCRICAO_SRF", "EMITENTE - DESCRIÇÃO SRF", 2},
        {"EMIT_ENTID_AUTORIZ_EMISSAO", "EMITENTE - ENTIDADE AUTORIZADA EMISSÃO", 2},
        {"HORA", "", 0},
        {"INSC_EST_SUBST_TRIBUT", "INSCRIÇÃO ESTADUAL SUBSTITUIÇÃO TRIBUTÁRIA", 0},
        {"NATUREZA_OPER", "NATUREZA OPERAÇÃO", 1},
        {"RESSARC_CRDTO_PRESUMIDO", "RESSARCIMENTO CRÉDITO PRESUMIDO", 0},
        {"SOMAR_FRETE_TOTAL_NOTA", "SOMAR FRETE TOTAL NOTA", 2},
        {"TIPO_NOTA", "TIPO DE NOTA FISCAL", 1},
        {"TRANSP_FRETE_POR_CONTA", "FRETE POR CONTA DO", 2},
        {"TRANSP_JA_CONTRATADO", "JÁ CONTRATADO", 2},
        {"TRANSP_PLACA", "PLACA", 0},
        {"TRANSP_RENAVAM", "RENAVAM", 0},
        {"TRANSP_TIPO", "TIPO", 2},
        {"VLR_ALIQ_FRETE", "ALÍQ. DO FRETE", 2},
        {"VLR_BASE_CALC_ICMS_OPER_PREST", "BASE DE CALC. ICMS OPER. / PREST", 2},
        {"VLR_BS_CALC_ICMS_ST_OPER_PREST", "BASE DE CALC. ICMS ST. OPER. / PREST", 0},
        {"VLR_CERTIF_CREDTO_PR", "VALOR CERTIFICADO CRÉDITO PR", 2},
        {"VLR_CREDTO_PRES", "VALOR CRÉDITO PRESUMIDO", 2},
        {"VLR_FRETE", "VALOR FRETE", 2},
        {"VLR_ICMS_FRTE", "VALOR ICMS FRETE", 2},
        {"VLR_ICMS_OPER_PREST", "VALOR ICMS OPER. / PREST", 2},
        {"VLR_ICMS_RECOLHER", "VALOR ICMS A RECOLHER", 2},
        {"VLR_ICMS_ST_OPER_PREST", "VALOR ICMS ST OPER / PREST", 0},
        {"VLR_OUTRAS_DESP_ACESSORIAIS", "OUTRAS DESPESAS ACESSÓRIAS", 2},
        {"VLR_SEGURO", "VALOR DO SEGURO", 2},
        {"VLR_TOTAL_IPI", "VALOR TOTAL IPI", 0},
        {"VLR_TOTAL_VEK", "VALOR TOTAL DA VEK", 2},
        {"VLR_TOTAL_PROD_PREST", "VALOR TOTAL DOS PRODUTOS / PREST.", 2},
        {"VOL_ESPECIE", "ESPÉCIE", 2},
        {"VOL_MARCA", "MARCA", 2},
        {"VOL_NUMERO", "NÚMERO", 2},
        {"VOL_QUANT", "QUANTIDADE", 2},
        {"TRANSP_IDENTIFICACAO", "IDENTIFICAÇÃO", 0},
        {"VLR_CRED_PRES_PROD", "VALOR CRÉDITO PRESUMIDO", 2},
        {"NUMERO_IMPRESSAO", "NÚMERO IMPRESSÃO", 0},
        {"VLR_RESSARCIMENTO", "VALOR RESSARCIMENTO", 2},
        {"COD_ALIQ_BC_FRETE", "", 0},
        {"COD_ALIQ_BC_CRED_PRES_FRETE", "", 0},
        {"NUMERO_DAE_ICMS", "", 0},
        {"PROTOCOLO_ENVIO_CORVIX", "", 0},
        {"DATA_HORA_PROTOCOLO", "", 0},
        {"STATUS_NOTA", "", 0}, // lookup
        {"URXCRC", "", 0},
        {"VERSAO", "", 0},
        {"COD_TIPO_CRED_PRESUMIDO", "", 0},
        {"DESC_REMETENTE", "REMETENTE", 1},
        {"REMETENTE_CPF_CNPJ", "CPF /CNPJ - REMETENTE", 1},
        {"DESC_DESTINATARIO", "DESTINATARIO", 1},
        {"DESTINATARIO_CPF_CNPJ", "CPF /CNPJ - DESTINATÁRIO", 1},
        {"DESC_TRANSPORTADOR", "TRANSPORTADOR", 0},
        {"TRANSPORTADOR_CPF_CNPJ", "TRANSPORTADOR (CPF /CNPJ)", 0},
        {"VOL_PESO_LIQ", "PESO LÍQUIDO", 0},
        {"VOL_PESO_BRT", "PESO BRUTO", 0},
    };
    // The amount format goes to the columns whose name begins with VLR_. The volume and weight
    // columns hold Money in the invoice object as well, but they do not begin so and get no format
    // here.
    const QString kDinheiro = QStringLiteral("##,###,###,###,###,##0.00");
    for (const Def &d : kCampos) {
        dataset::DefinicaoCampo def;
        def.nome = QString::fromUtf8(d.nome);
        def.rotulo = QString::fromUtf8(d.rotulo);
        def.tag = d.tag;
        // Nine digits with the dots as escaped literals: 000123456 is shown as 000.123.456.
        if (def.nome == QLatin1String("NUMERO_NOTA"))
            def.mascara = QStringLiteral("000\\.000\\.000;0;");
        else if (def.nome == QLatin1String("HORA"))
            def.mascara = QStringLiteral("!90:00;1;");
        else if (def.nome == QLatin1String("TRANSP_PLACA"))
            def.mascara = QStringLiteral("lll-9l99;1;_");
        else if (def.nome.startsWith(QLatin1String("VLR_")))
            def.formato = kDinheiro;
        // The one field with no column in NOTA_FISCAL. Its text is DESC_STATUS of the row in
        // cdsStatus whose COD_STATUS equals the header's, so it must be declared as a lookup and
        // not as data.
        if (def.nome == QLatin1String("STATUS_NOTA")) {
            def.tamanho = 100;
            cdsNotaFiscal.declaraConsulta(def, {.camposChave = QStringLiteral("COD_STATUS"),
                                                .lista = cdsStatus,
                                                .chavesLista = QStringLiteral("COD_STATUS"),
                                                .campoResultado = QStringLiteral("DESC_STATUS")});
        } else {
            cdsNotaFiscal.declara(def);
        }
    }
}

// A row the database refuses is handed to the program's common handling, and that answer is
// returned to the data set as it is.
dataset::AcaoReconciliacao TdmNotaFiscal::cdsNotaFiscalReconcileError(dataset::ConjuntoDados &conjunto,
                                                                     const dataset::ErroAplicacao &erro)
{
    return ReconciliaErroAtualizacao(conjunto, erro);
}

// A module given at construction wins over the process-wide one. The choice is made on each call,
// so without one in the constructor the global may be registered later, though before the first
// use.
TdmPrincipal &TdmNotaFiscal::dm() const { return exigeModulo(m_dm ? m_dm : dmPrincipal(), "dmPrincipal"); }

// Read afresh on each call, so it follows a change of the current emitter. A method whose
// statements must all speak of the same emitter keeps the value, as gravaProtocolo does.
QString TdmNotaFiscal::emitente() const { return dm().CodEmitenteAtual(); }

// ---------------------------------------------------------------- events

void TdmNotaFiscal::novoRegistro(dataset::ConjuntoDados &c)
{
    // An optional callback: with none set the new row just gets its defaults. It runs before the
    // defaults are written.
    if (m_recargaConsultas)
        m_recargaConsultas();
    // Starting values for a new row. A recovery appends a row too, and the values of the old
    // invoice are written after these and take their place.
    c.defineValor(QStringLiteral("DESTI_IND_COOP"), QStringLiteral("SIM"));
    c.defineValor(QStringLiteral("RESSARC_CRDTO_PRESUMIDO"), QStringLiteral("SIM"));
    c.defineValor(QStringLiteral("TRANSP_TIPO"), QStringLiteral("PRÓPRIO"));
    c.defineValor(QStringLiteral("TRANSP_JA_CONTRATADO"), QStringLiteral("SIM"));
    c.defineValor(QStringLiteral("TRANSP_FRETE_POR_CONTA"), QStringLiteral("REMETENTE"));
}

void TdmNotaFiscal::rolou()
{
    // The item working set follows the invoice: it re-runs its last query.
    TdmItensNota *itens = dmItensNota();
    // Scrolling refreshes an item set that is open but does not open a closed one; the first load
    // belongs to FiltraItensNota.
    if (!itens || !itens->cdsItens_Nota.ativo())
        return;
    // Close and open keep the set's own statement and parameters. An error is logged here and does
    // not leave the scroll event, so the window can still move to the row.
    try {
        itens->cdsItens_Nota.fecha();
        itens->cdsItens_Nota.abre();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{5D0A5B5E-3C1F-4E5B-9E7B-2F4C1A6D8E90}", e);
    }
}

// "WHERE 1 = 1" lets every condition begin with AND. A condition must also end with a space,
// because ORDER BY is appended straight after it: without that space ":COD_EMITENTE" would run on
// into ":COD_EMITENTEORDER". Only the key is selected; the columns come page by page through the
// second statement given in the constructor.
QString TdmNotaFiscal::sqlListaNotas(const QString &condicao)
{
    return QStringLiteral("SELECT SQ_NOTA_FISCAL FROM NOTA_FISCAL WHERE 1 = 1 ") + condicao
           + QStringLiteral("ORDER BY NUMERO_NOTA");
}

void TdmNotaFiscal::AbreNotasEmitente()
{
    cdsNotaFiscal.fecha();
    // The last filter may have left parameters such as NUMERO_NOTA that the new statement does not
    // name, so they are cleared between the close and the new definition.
    cdsNotaFiscal.limpaParametros();
    cdsNotaFiscal.defineSql(sqlListaNotas(QStringLiteral("AND COD_EMITENTE = :COD_EMITENTE ")));
    cdsNotaFiscal.defineParametro(QStringLiteral("COD_EMITENTE"), emitente());
    cdsNotaFiscal.abre();
}

// Sets the emitter without opening, for a caller that opens the set by itself. The parameter is
// not refreshed on its own: after a change of emitter this has to run before the next open.
void TdmNotaFiscal::PreparaNotasExportarXML()
{
    cdsNotaFiscalExportarXML.defineParametro(QStringLiteral("COD_EMITENTE"), emitente());
}

void TdmNotaFiscal::AbreNotasExportarXML()
{
    // The close comes first because it also clears the ticks, so the list of another emitter does
    // not start with the old ones.
    cdsNotaFiscalExportarXML.fecha();
    PreparaNotasExportarXML();
    cdsNotaFiscalExportarXML.abre();
}

// Replaces the whole set of ticks; it does not add to it. A key that is not in the list does no
// harm, since the calculation only asks whether each row's own key is present.
void TdmNotaFiscal::DefineNotasExportarMarcadas(QSet<QString> chaves)
{
    m_marcadasExportar = std::move(chaves);
    cdsNotaFiscalExportarXML.recalcula();
}

void TdmNotaFiscal::MarcaNotaExportar(int posicao, bool marcada)
{
    dataset::ConjuntoDados &l = cdsNotaFiscalExportarXML;
    // A position outside the list is ignored, which also covers an empty list and the -1 some
    // views give for no row.
    if (posicao < 0 || posicao >= l.quantidade())
        return;
    // The key is read by position, so the current row stays where it is. Only that one row is then
    // recalculated, in contrast to DefineNotasExportarMarcadas, which recalculates the set.
    const QString chave = l.valorEm(posicao, l.campo(QStringLiteral("SQ_NOTA_FISCAL"))).texto();
    if (marcada)
        m_marcadasExportar.insert(chave);
    else
        m_marcadasExportar.remove(chave);
    l.recalcula(posicao);
}

// Discards pending edits and leaves the set closed. The condition put in place asks for a null
// key, which no stored header has, so opening it later gives an empty list instead of the previous
// filter's invoices.
void TdmNotaFiscal::EsvaziaNotas()
{
    cdsNotaFiscal.cancelaAtualizacoes();
    cdsNotaFiscal.fecha();
    cdsNotaFiscal.limpaParametros();
    cdsNotaFiscal.defineSql(sqlListaNotas(QStringLiteral("AND SQ_NOTA_FISCAL IS NULL ")));
}

// Modes 0 to 4 keep to the current emitter: 0 takes all its headers, 1 one number and series, 2
// the statuses 2 and 3, 3 adds 5, 6 and 9 to those, and 4 takes only 5, 6 and 9. Mode 5 crosses
// emitters and leaves out status 4 and headers without a number. Any other mode lists every
// header.
void TdmNotaFiscal::FiltraNotas(int modo, const QString &numero, const QString &serie)
{
    try {
        // Pending edits are thrown away before the close, so a caller that wants to keep them must
        // apply them before filtering.
        cdsNotaFiscal.cancelaAtualizacoes();
        cdsNotaFiscal.fecha();
        cdsNotaFiscal.limpaParametros();
        QString sql;
        const QString porEmitente = QStringLiteral("AND COD_EMITENTE = :COD_EMITENTE ");
        switch (modo) {
        case 0: sql += porEmitente; break;
        case 1:
            sql += porEmitente + QStringLiteral("AND NUMERO_NOTA = :NUMERO_NOTA AND SERIE_NOTA = :SERIE_NOTA ");
            cdsNotaFiscal.defineParametro(QStringLiteral("NUMERO_NOTA"), numero);
            cdsNotaFiscal.defineParametro(QStringLiteral("SERIE_NOTA"), serie);
            break;
        case 2: sql += porEmitente + QStringLiteral("AND (COD_STATUS = 2 OR COD_STATUS = 3) "); break;
        case 3: sql += porEmitente + QStringLiteral("AND COD_STATUS IN (2,3,5,6,9) "); break;
        case 4: sql += porEmitente + QStringLiteral("AND COD_STATUS IN (5,6,9) "); break;
        case 5:
            // The number is compared with an empty string. Headers whose number is null drop out
            // too, since a comparison with null is not true.
            sql += QStringLiteral("AND COD_STATUS <> 4 AND NUMERO_NOTA <> :NUMERO_NOTA ");
            cdsNotaFiscal.defineParametro(QStringLiteral("NUMERO_NOTA"), QString());
            break;
        default: break;
        }
        // Bound only for the modes whose text names the parameter; mode 5 and the unfiltered list
        // have no :COD_EMITENTE in their statement.
        if (modo >= 0 && modo <= 4)
            cdsNotaFiscal.defineParametro(QStringLiteral("COD_EMITENTE"), emitente());
        cdsNotaFiscal.defineSql(sqlListaNotas(sql));
        cdsNotaFiscal.abre();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{19BDED4D-A864-4505-89B9-2950427BA65A}", e);
    }
}

// ---------------------------------------------------------------- header writes

QList<db::Valor> TdmNotaFiscal::valoresInsercao(const TNotaFiscal &nota, const QString &sqNotaFiscal)
{
    QList<db::Valor> valores;
    valores.reserve(colunasNota().size());
    for (const ColunaNota &c : colunasNota()) {
        const QLatin1String nome(c.nome);
        // Two columns do not simply follow the object. The key is the argument's, so an invoice
        // can be stored under a key chosen by the caller. VERSAO keeps the object's value when it
        // has one, as a restored header does, and otherwise takes the running program's;
        // MontaNotaFiscal leaves it out, so a new store gets the current version.
        if (nome == QLatin1String("SQ_NOTA_FISCAL"))
            valores << sqNotaFiscal;
        else if (nome == QLatin1String("VERSAO"))
            valores << (nota.Versao().isEmpty() ? dm().ConfigApp().Versao() : nota.Versao());
        else
            valores << valorColuna(c, nota);
    }
    return valores;
}

namespace {
// Shared by the single insert and the batched restore. The number is part of the line because the
// database's own message does not say which invoice failed.
void registraFalhaInsercao(const QString &numero, const std::exception &e)
{
    log::info(log::localDe(std::source_location::current()) + QStringLiteral(" Nota:. ") + numero
              + QStringLiteral(" -  [{4BAA026C-0ED3-43D2-A3D1-B6257E6F3AD2}] - ") + QString::fromUtf8(e.what()));
}
} // namespace

bool TdmNotaFiscal::InsereNotaFiscal(const TNotaFiscal &nota, const QString &sqNotaFiscal)
{
    try {
        // cols and valores are parallel lists; whatever is appended to one must be appended to the
        // other in the same step, as the loop over kCopias does.
        QStringList cols = nomesColunas();
        QList<db::Valor> valores = valoresInsercao(nota, sqNotaFiscal);
        // The parties' names and documents go in with the header, as an
        // update writes them: a draft has no number to copy them by later,
        // and the list shows them from the first save.
        for (const CopiaParte &c : kCopias) {
            cols << QLatin1String(c.coluna);
            valores << valorCopiaParte(c, nota);
        }
        UnidadeTrabalho u(dm());
        // The same list of names is joined twice: the columns A and B give "(A, B) VALUES (:A,
        // :B)". The first colon stands in the text itself, because join only puts separators
        // between names.
        db::Consulta q(u.transacao(), QStringLiteral("INSERT INTO NOTA_FISCAL (%1) VALUES (:%2)")
                                          .arg(cols.join(QStringLiteral(", ")), cols.join(QStringLiteral(", :"))));
        for (qsizetype i = 0; i < valores.size(); ++i)
            q.define(cols[i], valores[i]);
        q.executa();
        // The count is taken while the statement is still at hand, before the unit is confirmed.
        const bool inseriu = q.linhasAfetadas() > 0;
        u.confirma();
        return inseriu;
    } catch (const std::exception &e) {
        // Logged and raised again, so that an enclosing unit is not confirmed without its header.
        registraFalhaInsercao(nota.NumeroNota(), e);
        throw;
    }
}

QString TdmNotaFiscal::NovaMarcaGravacao()
{
    // Five random 32-bit numbers of 8 hex digits each make a mark of 40 characters. Zero padding
    // keeps the length fixed: 0x1F becomes "0000001F". Two saves of one draft thus practically
    // never share a mark, which is what lets AtualizaNotaFiscal notice a save made elsewhere.
    quint32 partes[5];
    QRandomGenerator::system()->fillRange(partes);
    QString marca;
    for (quint32 p : partes)
        marca += QStringLiteral("%1").arg(p, 8, 16, QLatin1Char('0'));
    return marca.toUpper();
}

// Rewrites a draft if it is still the one that was read, and puts marca in URXCRC as its new save
// mark. True means one row was written; a draft changed elsewhere raises ENotaAlterada; any other
// failure is shown to the user and gives false.
bool TdmNotaFiscal::AtualizaNotaFiscal(const TNotaFiscal &nota, const QString &sqNotaFiscal, const QString &marca)
{
    try {
        QStringList sets;
        for (const ColunaNota &c : colunasNota()) {
            const QLatin1String n(c.nome);
            // The key identifies the row and is not rewritten. The print count is left out because
            // IncrementaImpressao maintains it in the database, and the object's copy could be
            // older.
            if (n != QLatin1String("SQ_NOTA_FISCAL") && n != QLatin1String("NUMERO_IMPRESSAO"))
                sets << n + QStringLiteral(" = :") + n;
        }
        for (const CopiaParte &c : kCopias)
            sets << QLatin1String(c.coluna) + QStringLiteral(" = :") + QLatin1String(c.coluna);
        UnidadeTrabalho u(dm());
        // Only the draft this terminal read is rewritten: one another
        // terminal issued or deleted meanwhile, or saved since (a new save
        // mark), is left as it is.
        db::Consulta q(u.transacao(), QStringLiteral("UPDATE NOTA_FISCAL SET %1 WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL AND %2 "
                                                     "AND COALESCE(URXCRC, '') = :ESP_URXCRC")
                                          .arg(sets.join(QStringLiteral(", ")), condicaoEstadoEsperado()));
        for (const ColunaNota &c : colunasNota()) {
            const QLatin1String n(c.nome);
            if (n != QLatin1String("NUMERO_IMPRESSAO") && n != QLatin1String("URXCRC"))
                q.define(n, valorColuna(c, nota));
        }
        // These come after the loop, which has already given the key and VERSAO the object's
        // values: the key is to be the argument's, and a rewritten draft is stamped with the
        // running program's version even if an older one created it.
        q.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
        q.define(QStringLiteral("VERSAO"), dm().ConfigApp().Versao());
        q.define(QStringLiteral("URXCRC"), marca);
        // The mark the object was read with, not the new one. An object without a mark gives an
        // empty text, and COALESCE on the other side lets it match a row whose URXCRC is null.
        q.define(QStringLiteral("ESP_URXCRC"), nota.URXCRC().trimmed());
        for (const CopiaParte &c : kCopias)
            q.define(QLatin1String(c.coluna), valorCopiaParte(c, nota));
        defineEstadoEsperado(q, EstadoNotaEsperado{});
        q.executa();
        // The key alone would find the row, so no row changed means that its state or its mark no
        // longer matches. The throw leaves the unit unconfirmed.
        if (q.linhasAfetadas() == 0)
            throw ENotaAlterada();
        u.confirma();
        return true;
    } catch (const ENotaAlterada &) {
        // This handler stands before the general one so that a changed draft reaches the caller as
        // its own exception and does not end in the message box with a plain false.
        log::info(QStringLiteral("[{AB1315D7-9EB4-4A58-84B0-1F9DD3403FD1}] Rascunho alterado em outro terminal. SQ: ")
                  + sqNotaFiscal);
        throw;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{AB1315D7-9EB4-4A58-84B0-1F9DD3403FD1}", e);
    }
    // Shown once the statement's work is rolled back.
    dialogs::MessageDlg(QStringLiteral("Falha ao editar dados na nota."), dialogs::Tipo::Erro, dialogs::Ok);
    return false;
}

std::unique_ptr<TNotaFiscal> TdmNotaFiscal::MontaNotaFiscal(TRemetDestinTransp *remetente,
                                                           TRemetDestinTransp *destinatario,
                                                           TRemetDestinTransp *transportador)
{
    auto nota = std::make_unique<TNotaFiscal>();
    try {
        // The caller supplies the three parties. A null one is allowed for when the header's
        // copies are built, where it gives an empty name and document.
        nota->setRemetente(remetente);
        nota->setDestinatario(destinatario);
        nota->setTransportador(transportador);
        // Without an item module the invoice is built with no items. The list comes from the item
        // working set, so that set must already show this invoice.
        if (TdmItensNota *itens = dmItensNota())
            nota->setItensNota(itens->ListaItensNota());
        // The emitter is the current one, whatever the row says, which is why COD_EMITENTE is also
        // among the columns skipped below.
        nota->setCodEmitente(emitente());
        // These stay at the object's defaults: a new store starts them afresh.
        // URXCRC is copied: for a draft it is the save mark this terminal
        // read, which its rewrite expects to find still there.
        static const QStringList kFora{QStringLiteral("NUMERO_IMPRESSAO"), QStringLiteral("PROTOCOLO_ENVIO_CORVIX"),
                                       QStringLiteral("DATA_HORA_PROTOCOLO"), QStringLiteral("VERSAO"),
                                       QStringLiteral("COD_EMITENTE")};
        // Reads the current row of cdsNotaFiscal, so the window must stand on the invoice to
        // store. A column the set has no field for is passed over and keeps the object's default.
        for (const ColunaNota &c : colunasNota()) {
            const QString n = QLatin1String(c.nome);
            if (kFora.contains(n) || !cdsNotaFiscal.procuraCampo(n))
                continue;
            c.escreve(*nota, cdsNotaFiscal.valor(n));
        }
    } catch (const std::exception &e) {
        // An error ends the copying but not the method: it is logged, and the object is returned
        // with what had been filled by then. The result is never null.
        VEK_LOG_ERRO("{BD50E492-603D-45BF-BFDF-6C51DEA23B62}", e);
    }
    return nota;
}

// ---------------------------------------------------------------- statuses

void TdmNotaFiscal::AtualizaStatusNota(const QString &numero, const QString &serie, const QString &status,
                                       const QString &dataCancelamento)
{
    // Numbers are stored as nine digits with leading zeros, so "123" is looked up as "000000123".
    // The padded form is used for the checksum call as well, or that call would find no row.
    const QString numero9 = PreencheZerosEsquerda(leInteiro(numero), 9);
    // A blank date means today. Any other text must be readable; leDataHora throws before the unit
    // is opened, so a bad date changes nothing.
    const QDate data = dataCancelamento.trimmed().isEmpty() ? vek::hoje() : leDataHora(dataCancelamento).date();
    UnidadeTrabalho u(dm());
    {
        db::Consulta q(u.transacao(), QStringLiteral("UPDATE NOTA_FISCAL SET COD_STATUS = :COD_STATUS, "
                                                     "DATA_CANCELAMENTO_ONLINE = :DATA_CANCELAMENTO_ONLINE "
                                                     "WHERE NUMERO_NOTA = :NUMERO_NOTA AND SERIE_NOTA = :SERIE_NOTA "
                                                     "AND COD_EMITENTE = :COD_EMITENTE"));
        q.define(QStringLiteral("COD_STATUS"), leInteiro(status))
            .define(QStringLiteral("DATA_CANCELAMENTO_ONLINE"), data)
            .define(QStringLiteral("NUMERO_NOTA"), numero9)
            .define(QStringLiteral("SERIE_NOTA"), serie)
            .define(QStringLiteral("COD_EMITENTE"), emitente());
        q.executa();
    }
    // COD_STATUS is one of the checksum's columns, so the checksum is taken after the update and
    // inside the same unit; it has to read the new status. DATA_CANCELAMENTO_ONLINE is not one of
    // them.
    GravaURXCRCNota(numero9, serie);
    u.confirma();
}

bool TdmNotaFiscal::IncrementaImpressao(const QString &numero, const QString &serie, int statusEsperado)
{
    UnidadeTrabalho u(dm());
    {
        // Counted by the statement: two terminals printing at once both count.
        // Only while the invoice has the status the print was decided on.
        db::Consulta q(u.transacao(), QStringLiteral("UPDATE NOTA_FISCAL SET NUMERO_IMPRESSAO = COALESCE(NUMERO_IMPRESSAO, 0) + 1 "
                                                     "WHERE COD_EMITENTE = :COD_EMITENTE AND ")
                                          + condicaoEstadoEsperado());
        q.define(QStringLiteral("COD_EMITENTE"), emitente());
        defineEstadoEsperado(q, {statusEsperado, numero, serie});
        q.executa();
        // No row means the invoice is no longer in the expected status, or is not this emitter's.
        // The unit ends unconfirmed and the caller learns that this print was not counted.
        if (q.linhasAfetadas() == 0)
            return false;
    }
    // NUMERO_IMPRESSAO is part of the checksum, so every counted print also rewrites URXCRC.
    GravaURXCRCNota(numero, serie);
    u.confirma();
    return true;
}

// Records the protocol whatever the invoice's status is now. The overload with statusArquivo
// records it only while the invoice still has the status its file was made with.
bool TdmNotaFiscal::GravaProtocoloTransmissao(const QString &protocolo, const QString &dataHora, const QString &numero,
                                              const QString &serie)
{
    return gravaProtocolo(protocolo, dataHora, numero, serie, std::nullopt);
}

bool TdmNotaFiscal::GravaProtocoloTransmissao(const QString &protocolo, const QString &dataHora, const QString &numero,
                                              const QString &serie, int statusArquivo)
{
    return gravaProtocolo(protocolo, dataHora, numero, serie, statusArquivo);
}

bool TdmNotaFiscal::gravaProtocolo(const QString &protocolo, const QString &dataHora, const QString &numero,
                                   const QString &serie, std::optional<int> statusArquivo)
{
    // Parsed before anything is opened: an unreadable moment throws and leaves the invoice and its
    // number untouched.
    const QDateTime momento = leDataHora(dataHora);
    const QString emi = emitente();
    UnidadeTrabalho u(dm());
    // The status before the update, null when the invoice is not found. It must be read first,
    // because afterwards a 2 has become a 5 and the step for the number below could no longer tell
    // a first protocol from a repeated one.
    db::Valor anterior;
    {
        db::Consulta q(u.transacao(), QStringLiteral("SELECT COD_STATUS FROM NOTA_FISCAL WHERE NUMERO_NOTA = :NUMERO_NOTA "
                                                     "AND SERIE_NOTA = :SERIE_NOTA AND COD_EMITENTE = :COD_EMITENTE"));
        q.define(QStringLiteral("NUMERO_NOTA"), numero)
            .define(QStringLiteral("SERIE_NOTA"), serie)
            .define(QStringLiteral("COD_EMITENTE"), emi);
        q.executa();
        if (q.proxima())
            anterior = q.valor(0);
    }
    // A protocol answers the version of the invoice its file carried: when
    // the invoice has moved on since (cancelled at another terminal while
    // the transmitter ran), nothing is recorded and it stays pending.
    if (statusArquivo && (anterior.ehNulo() || anterior.inteiro() != *statusArquivo))
        return false;
    bool alterou = false;
    {
        // The CASE reads the old status: 2 becomes 5, 3 becomes 6, and any other stays. With
        // statusArquivo 2 the WHERE clause still asks for 2 while the row ends with 5. A protocol
        // received again for a 5 replaces the protocol and its time but leaves the status alone.
        db::Consulta q(u.transacao(), QStringLiteral(
                                          "UPDATE NOTA_FISCAL SET COD_STATUS = CASE COD_STATUS WHEN 2 THEN 5 WHEN 3 THEN 6 "
                                          "ELSE COD_STATUS END, PROTOCOLO_ENVIO_CORVIX = :PROTOCOLO_ENVIO_CORVIX, "
                                          "DATA_HORA_PROTOCOLO = :DATA_HORA_PROTOCOLO "
                                          "WHERE NUMERO_NOTA = :NUMERO_NOTA AND SERIE_NOTA = :SERIE_NOTA "
                                          "AND COD_EMITENTE = :COD_EMITENTE")
                                          + (statusArquivo ? QStringLiteral(" AND COD_STATUS = :COD_STATUS") : QString()));
        q.define(QStringLiteral("PROTOCOLO_ENVIO_CORVIX"), protocolo)
            .define(QStringLiteral("DATA_HORA_PROTOCOLO"), momento)
            .define(QStringLiteral("NUMERO_NOTA"), numero)
            .define(QStringLiteral("SERIE_NOTA"), serie)
            .define(QStringLiteral("COD_EMITENTE"), emi);
        // Bound only when the clause was added; without statusArquivo the statement has no such
        // parameter.
        if (statusArquivo)
            q.define(QStringLiteral("COD_STATUS"), *statusArquivo);
        q.executa();
        alterou = q.linhasAfetadas() > 0;
    }
    if (statusArquivo && !alterou)
        return false; // changed between the read and the write: nothing of it stays
    // Status, protocol and protocol time are all checksum columns, so the checksum is recomputed
    // after the update and before the unit is confirmed.
    GravaURXCRCNota(numero, serie);
    // The number follows its invoice from issued / cancelled to transmitted;
    // a number whose invoice was in any other status keeps its own (a
    // repeated protocol must not wipe it).
    const qint64 st = anterior.ehNulo() ? 0 : anterior.inteiro();
    // Decided on the status read at the start. A missing invoice counts as 0 and so never touches
    // a number, and the emitter passed on is the one the update used.
    if (st == 2 || st == 3)
        exigeModulo(dmSequenciaNumerica(), "dmSequenciaNumerica").AtualizaStatusNumero(-1, numero, serie, emi);
    u.confirma();
    return alterou;
}

void TdmNotaFiscal::AtualizaPartesNota(const QString &numero, const QString &serie)
{
    // Each copy is fetched by its own subselect on the invoice key. An invoice without that
    // party's row gets nulls, so an old name does not remain in the list.
    static const QString kSql = QStringLiteral(
        "UPDATE NOTA_FISCAL NF SET "
        "DESC_REMETENTE = (SELECT R.DESC_REMETENTE FROM NF_REMETENTE R WHERE R.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL), "
        "REMETENTE_CPF_CNPJ = (SELECT R.CPF_CNPJ FROM NF_REMETENTE R WHERE R.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL), "
        "DESC_DESTINATARIO = (SELECT D.DESC_DESTINATARIO FROM NF_DESTINATARIO D WHERE D.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL), "
        "DESTINATARIO_CPF_CNPJ = (SELECT D.CPF_CNPJ FROM NF_DESTINATARIO D WHERE D.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL), "
        "DESC_TRANSPORTADOR = (SELECT T.DESC_TRANSPORTADOR FROM NF_TRANSPORTADOR T WHERE T.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL), "
        "TRANSPORTADOR_CPF_CNPJ = (SELECT T.CPF_CNPJ FROM NF_TRANSPORTADOR T WHERE T.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL) ");
    try {
        UnidadeTrabalho u(dm());
        db::Consulta q(u.transacao(), kSql + QStringLiteral("WHERE NF.COD_EMITENTE = :COD_EMITENTE AND "
                                                            "NF.NUMERO_NOTA = :NUMERO_NOTA AND NF.SERIE_NOTA = :SERIE_NOTA"));
        q.define(QStringLiteral("COD_EMITENTE"), emitente())
            .define(QStringLiteral("NUMERO_NOTA"), numero)
            .define(QStringLiteral("SERIE_NOTA"), serie);
        q.executa();
        u.confirma();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{8C19F5DE-6469-4843-B405-F41667E2CA39}", e);
    }
    // Outside the try on purpose: an error in the copying has been logged by then, and the
    // checksum is still recomputed.
    GravaURXCRCNota(numero, serie);
}

void TdmNotaFiscal::AtualizaPartesNotas()
{
    try {
        // IS DISTINCT FROM treats null as an ordinary value: null against a name counts as a
        // difference, null against null does not, so a header that lacks a carrier on both sides
        // is left alone. With a plain <> a header whose copy is still null would never be picked
        // up. K holds RDB$DB_KEY, Firebird's 8-byte binary row address, hence CHAR(8) in OCTETS;
        // it finds the row again without an index.
        UnidadeTrabalho u(dm());
        // One walk of the headers joined to their copies (one each at most:
        // the copies are keyed by the invoice); only a header whose names
        // differ from its copies' is rewritten.
        // Run as it stands: its :names are the block's own variables.
        dm().MainConnection().executaDireto(QStringLiteral(
            "EXECUTE BLOCK AS "
            "DECLARE VARIABLE K CHAR(8) CHARACTER SET OCTETS; "
            "DECLARE VARIABLE RD TYPE OF COLUMN NF_REMETENTE.DESC_REMETENTE; "
            "DECLARE VARIABLE RC TYPE OF COLUMN NF_REMETENTE.CPF_CNPJ; "
            "DECLARE VARIABLE DD TYPE OF COLUMN NF_DESTINATARIO.DESC_DESTINATARIO; "
            "DECLARE VARIABLE DC TYPE OF COLUMN NF_DESTINATARIO.CPF_CNPJ; "
            "DECLARE VARIABLE TD TYPE OF COLUMN NF_TRANSPORTADOR.DESC_TRANSPORTADOR; "
            "DECLARE VARIABLE TC TYPE OF COLUMN NF_TRANSPORTADOR.CPF_CNPJ; "
            "BEGIN "
            "FOR SELECT NF.RDB$DB_KEY, R.DESC_REMETENTE, R.CPF_CNPJ, D.DESC_DESTINATARIO, D.CPF_CNPJ, "
            "T.DESC_TRANSPORTADOR, T.CPF_CNPJ FROM NOTA_FISCAL NF "
            "LEFT JOIN NF_REMETENTE R ON R.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL "
            "LEFT JOIN NF_DESTINATARIO D ON D.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL "
            "LEFT JOIN NF_TRANSPORTADOR T ON T.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL "
            "WHERE NF.DESC_REMETENTE IS DISTINCT FROM R.DESC_REMETENTE "
            "OR NF.REMETENTE_CPF_CNPJ IS DISTINCT FROM R.CPF_CNPJ "
            "OR NF.DESC_DESTINATARIO IS DISTINCT FROM D.DESC_DESTINATARIO "
            "OR NF.DESTINATARIO_CPF_CNPJ IS DISTINCT FROM D.CPF_CNPJ "
            "OR NF.DESC_TRANSPORTADOR IS DISTINCT FROM T.DESC_TRANSPORTADOR "
            "OR NF.TRANSPORTADOR_CPF_CNPJ IS DISTINCT FROM T.CPF_CNPJ "
            "INTO :K, :RD, :RC, :DD, :DC, :TD, :TC DO "
            "UPDATE NOTA_FISCAL SET DESC_REMETENTE = :RD, REMETENTE_CPF_CNPJ = :RC, DESC_DESTINATARIO = :DD, "
            "DESTINATARIO_CPF_CNPJ = :DC, DESC_TRANSPORTADOR = :TD, TRANSPORTADOR_CPF_CNPJ = :TC "
            "WHERE RDB$DB_KEY = :K; "
            "END"), u.transacao());
        // No checksum follows, because the six columns changed here are outside those it is taken
        // over.
        u.confirma();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{E5E0EB4C-1FFB-4BBD-9B6E-A2483FC0B50D}", e);
    }
}

// ---------------------------------------------------------------- checksum

bool TdmNotaFiscal::CarregaNotaHash(const QString &numero, const QString &serie)
{
    // Closed and opened again each time so that the rows are read anew. Called after an update in
    // the same unit it sees the new values; called before it, the checksum would describe the old
    // row.
    cdsNotaFiscalHASH.fecha();
    cdsNotaFiscalHASH.defineParametro(QStringLiteral("NUMERO_NOTA"), numero);
    cdsNotaFiscalHASH.defineParametro(QStringLiteral("SERIE_NOTA"), serie);
    cdsNotaFiscalHASH.abre();
    return !cdsNotaFiscalHASH.vazio();
}

// The first column gets its "NF." from the text and the others from the separator:
// "NF.SQ_NOTA_FISCAL, NF.NUMERO_NOTA" and so on. A WHERE may follow. The single-invoice checksum
// and the restore both build on this text, so they compute over the same columns.
QString TdmNotaFiscal::SelecaoURXCRC()
{
    return QStringLiteral("SELECT NF.%1 FROM NOTA_FISCAL NF").arg(nomesColunas().join(QStringLiteral(", NF.")));
}

void TdmNotaFiscal::GravaURXCRCNota(const QString &numero, const QString &serie)
{
    try {
        // A number and series without a header leave nothing to do and open no unit.
        if (!CarregaNotaHash(numero, serie))
            return;
        UnidadeTrabalho u(dm());
        // One statement serves every row of the set, with its two parameters set anew each time.
        // The update goes by key, so headers that share a number and series each get their own
        // checksum.
        db::Consulta q(u.transacao(), QStringLiteral("UPDATE NOTA_FISCAL SET URXCRC = :URXCRC "
                                                     "WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL"));
        for (int p = 0; p < cdsNotaFiscalHASH.quantidade(); ++p) {
            cdsNotaFiscalHASH.vaiPara(p);
            q.define(QStringLiteral("URXCRC"), TURXUtils::CalculaURXCRC(linhaURXCRC(cdsNotaFiscalHASH)))
                .define(QStringLiteral("SQ_NOTA_FISCAL"), cdsNotaFiscalHASH.valor(QStringLiteral("SQ_NOTA_FISCAL")));
            q.executa();
        }
        u.confirma();
    } catch (const std::exception &e) {
        // The error is logged and does not reach the caller.
        VEK_LOG_ERRO("{69D52A59-9B43-4EA7-B276-F6A4D01EADB7}", e);
    }
}

// ---------------------------------------------------------------- repair

QString TdmNotaFiscal::URXCRCInvalida(const QString &numero)
{
    // For number 000000123 this gives the 30 fixed digits, a dash and the number, 40 characters
    // together. It stands where a computed checksum would, so a placeholder can be told by it.
    return QLatin1String(kMarcadorInvalida) + QStringLiteral("-") + numero;
}

namespace {
// The invoice's own rows of every table, as one step of the caller's unit;
// errors reach the caller. Rows of the header.
quint64 excluiLinhasNota(db::Transacao &t, const QString &sqNotaFiscal)
{
    // Counts the header's rows only; rows removed from the other four tables do not enter the
    // result. Zero thus means there was no header, even if stray parties or items were deleted.
    quint64 cabecalho = 0;
    for (const char *tabela : {"NOTA_FISCAL", "NF_REMETENTE", "NF_DESTINATARIO", "NF_TRANSPORTADOR", "NF_ITENS_NOTA"}) {
        // A table name cannot be a statement parameter, so it is put into the text; it comes from
        // the fixed list above, while the key is bound.
        db::Consulta q(t, QStringLiteral("DELETE FROM %1 WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL").arg(QLatin1String(tabela)));
        q.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
        q.executa();
        // The list holds C strings, and == would compare their addresses and not their text.
        if (qstrcmp(tabela, "NOTA_FISCAL") == 0)
            cabecalho = q.linhasAfetadas();
    }
    return cabecalho;
}
} // namespace

bool TdmNotaFiscal::CorrigeNotasIncompletas()
{
    // Another terminal may be half-way through storing an invoice, which would
    // look incomplete from here.
    if (dm().ExistemOutrasConexoes())
        return false;
    TdmSequenciaNumerica &seq = exigeModulo(dmSequenciaNumerica(), "dmSequenciaNumerica");
    // Alone on the base, a number still marked by a claim belongs to a
    // claimer that died: it goes back to free, or to used when its invoice
    // got stored.
    try {
        seq.ResolveReservasAbandonadas();
    } catch (const std::exception &e) {
        // A failure here is only logged; the search for incomplete invoices goes on without it.
        VEK_LOG_ERRO("{708D559B-52C5-48A9-A2CC-0096C02FB432}", e);
    }
    // The fields are in the order in which the append below fills them. As they are all strings,
    // swapping two would still compile and would exchange, say, number and series.
    struct Incompleta {
        QString emitente, numero, serie, sq, municipio, sigla, versao;
    };
    // The whole list is read before the first deletion, because the loop below deletes from and
    // inserts into the very tables the query looks at.
    QList<Incompleta> notas;
    try {
        // An invoice is incomplete when any of its party copies or all of its items are missing.
        // The inner join on the number row keeps out drafts, whose null number matches nothing,
        // and invoices whose number is not in the sequence. Statuses 6, 7 and 8 are left alone, so
        // a placeholder, stored with 7, is not replaced again.
        ConsultaPrincipal q(dm(), QStringLiteral(
            "SELECT E.COD_EMITENTE, E.DESC_EMITENTE, E.CPF_CNPJ, E.INSC_ESTADUAL, E.CPF_RESPONSAVEL, "
            "E.DESC_RESPONSAVEL, E.MUNICIPIO_UNID_ADM, E.SIGLA_UNID_ADM, N.SQ_NOTA_FISCAL, N.NUMERO_NOTA, "
            "N.SERIE_NOTA, S.VERSAO "
            "FROM NOTA_FISCAL N "
            "INNER JOIN EMITENTE E ON E.COD_EMITENTE = N.COD_EMITENTE "
            "INNER JOIN SEQUENCIA_NUMERICA S ON S.COD_EMITENTE = N.COD_EMITENTE AND S.NUMERO_NOTA = N.NUMERO_NOTA "
            "AND S.SERIE_NOTA = N.SERIE_NOTA "
            "WHERE (NOT EXISTS (SELECT 1 FROM NF_DESTINATARIO D WHERE D.SQ_NOTA_FISCAL = N.SQ_NOTA_FISCAL) "
            "OR NOT EXISTS (SELECT 1 FROM NF_ITENS_NOTA I WHERE I.SQ_NOTA_FISCAL = N.SQ_NOTA_FISCAL) "
            "OR NOT EXISTS (SELECT 1 FROM NF_REMETENTE R WHERE R.SQ_NOTA_FISCAL = N.SQ_NOTA_FISCAL) "
            "OR NOT EXISTS (SELECT 1 FROM NF_TRANSPORTADOR T WHERE T.SQ_NOTA_FISCAL = N.SQ_NOTA_FISCAL)) "
            "AND N.COD_STATUS NOT IN (6, 7, 8) "
            "ORDER BY E.DESC_EMITENTE"));
        q.executa();
        while (q.proxima())
            notas.append({q.valor(QStringLiteral("COD_EMITENTE")).texto(), q.valor(QStringLiteral("NUMERO_NOTA")).texto(),
                          q.valor(QStringLiteral("SERIE_NOTA")).texto(), q.valor(QStringLiteral("SQ_NOTA_FISCAL")).texto(),
                          q.valor(QStringLiteral("MUNICIPIO_UNID_ADM")).texto(),
                          q.valor(QStringLiteral("SIGLA_UNID_ADM")).texto(), q.valor(QStringLiteral("VERSAO")).texto()});
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{708D559B-52C5-48A9-A2CC-0096C02FB432}", e);
        // Still true: false is kept for the case in which other connections prevented the repair
        // from running.
        return true;
    }
    for (const Incompleta &n : notas) {
        try {
            // One invoice at a time, whole: the invoice is deleted only
            // together with its placeholder and its number's mark, and any
            // failure leaves it as it was.
            UnidadeTrabalho u(dm());
            // The number is marked first, the old rows go next, and SubstituiNotaInvalida then
            // sets the number to its final 7. The mark 99 is therefore only ever a state inside
            // this unit.
            seq.AtualizaStatusNumero(99, n.numero, n.serie, n.emitente);
            // No header deleted means that the invoice listed above is gone. The throw then undoes
            // the number's mark along with everything else.
            if (excluiLinhasNota(u.transacao(), n.sq) == 0)
                throw std::runtime_error(QStringLiteral("Falha ao excluir a nota %1").arg(n.numero).toStdString());
            SubstituiNotaInvalida(n.numero, n.serie, n.emitente, n.municipio, n.sigla, n.versao);
            u.confirma();
        } catch (const std::exception &e) {
            VEK_LOG_ERRO("{708D559B-52C5-48A9-A2CC-0096C02FB432}", e);
            // The first failure ends the run. The invoices after it are left as they are and will
            // be found again by a later call.
            break;
        }
    }
    return true;
}

QString TdmNotaFiscal::ChaveInvalidaLivre(db::Transacao &t, const QString &numero)
{
    // The widest key that fits the column; a longer one has to be refused here, before an insert
    // fails on it.
    static constexpr int kLarguraChave = 40; // SQ_NOTA_FISCAL
    const QString base = TdmCopiaParte::ChaveInvalida(numero);
    // A key counts as free only when none of the five tables holds it, because
    // SubstituiNotaInvalida writes a row under it in each of them. The check runs in the caller's
    // transaction, so rows deleted earlier in the unit no longer count.
    const auto livre = [&t](const QString &chave) {
        for (const char *tabela : {"NOTA_FISCAL", "NF_REMETENTE", "NF_DESTINATARIO", "NF_TRANSPORTADOR", "NF_ITENS_NOTA"}) {
            db::Consulta q(t, QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE SQ_NOTA_FISCAL = :SQ").arg(QLatin1String(tabela)));
            q.define(QStringLiteral("SQ"), chave);
            q.executa();
            if (q.proxima())
                return false;
        }
        return true;
    };
    if (base.size() <= kLarguraChave && livre(base))
        return base;
    // Suffixes start at 2 after the plain key. The width ends the loop: a base of 38 characters
    // can take -2 to -9, and -10 would make 41, so the search ends in an exception.
    for (int n = 2;; ++n) {
        const QString chave = base + u'-' + QString::number(n);
        if (chave.size() > kLarguraChave)
            throw std::runtime_error(
                QStringLiteral("Não há chave livre para a nota substituta do número %1").arg(numero).toStdString());
        if (livre(chave))
            return chave;
    }
}

void TdmNotaFiscal::SubstituiNotaInvalida(const QString &numero, const QString &serie, const QString &codEmitente,
                                          const QString &municipio, const QString &siglaUnidade, const QString &versao)
{
    try {
        UnidadeTrabalho u(dm());
        // One key for the header, the three parties and the items. It is chosen before the first
        // insert, since each of those rows makes it taken.
        const QString chave = ChaveInvalidaLivre(u.transacao(), numero);
        insereNotaInvalida(chave, numero, serie, codEmitente, municipio, siglaUnidade, versao);
        exigeModulo(dmRemetente(), "dmRemetente").InsereInvalidoNaChave(chave, numero, serie, codEmitente);
        exigeModulo(dmDestinatario(), "dmDestinatario").InsereInvalidoNaChave(chave, numero, serie, codEmitente);
        exigeModulo(dmTransportador(), "dmTransportador").InsereInvalidoNaChave(chave, numero, serie, codEmitente);
        exigeModulo(dmItensNota(), "dmItensNota").InsereItemInvalidoNaChave(chave);
        // The number gets the same status 7 that the placeholder header carries, so number and
        // invoice agree.
        exigeModulo(dmSequenciaNumerica(), "dmSequenciaNumerica").AtualizaStatusNumero(7, numero, serie, codEmitente);
        u.confirma();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{0B6E2D43-8F51-4C6A-9D27-3E5A1C8B7F04}", e);
        // Raised again because CorrigeNotasIncompletas runs this inside its own unit, after
        // deleting the original; that unit must not be confirmed without the placeholder.
        throw;
    }
}

// Writes the header alone. The parties, the item and the number's status are left as they are;
// SubstituiNotaInvalida is the call that stores the whole placeholder.
void TdmNotaFiscal::InsereNotaInvalida(const QString &numero, const QString &serie, const QString &codEmitente,
                                       const QString &municipio, const QString &siglaUnidade, const QString &versao)
{
    UnidadeTrabalho u(dm());
    insereNotaInvalida(ChaveInvalidaLivre(u.transacao(), numero), numero, serie, codEmitente, municipio, siglaUnidade,
                       versao);
    u.confirma();
}

void TdmNotaFiscal::insereNotaInvalida(const QString &chave, const QString &numero, const QString &serie,
                                       const QString &codEmitente, const QString &municipio,
                                       const QString &siglaUnidade, const QString &versao)
{
    try {
        UnidadeTrabalho u(dm());
        {
            // An earlier header of this very number (a former placeholder):
            // that emitter's, in that series, never another series' invoice.
            db::Consulta q(u.transacao(), QStringLiteral("DELETE FROM NOTA_FISCAL WHERE NUMERO_NOTA = :NUMERO_NOTA "
                                                         "AND COD_EMITENTE = :COD_EMITENTE AND SERIE_NOTA = :SERIE_NOTA"));
            q.define(QStringLiteral("NUMERO_NOTA"), numero)
                .define(QStringLiteral("COD_EMITENTE"), codEmitente)
                .define(QStringLiteral("SERIE_NOTA"), serie);
            // The key was chosen before this delete. If the former placeholder held the plain key,
            // the new header already has the one ending in -2, and it does not take the plain key
            // back.
            q.executa();
        }
        db::Consulta q(u.transacao(), QStringLiteral(
            "INSERT INTO NOTA_FISCAL (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, COD_EMITENTE, COD_STATUS, "
            "EMIT_DESC_MUNICIP, EMIT_DESCRICAO_SRF, EMIT_ENTID_AUTORIZ_EMISSAO, NATUREZA_OPER, TIPO_NOTA, URXCRC, "
            "VERSAO, DESC_REMETENTE, REMETENTE_CPF_CNPJ, DESC_DESTINATARIO, DESTINATARIO_CPF_CNPJ, "
            "DESC_TRANSPORTADOR, TRANSPORTADOR_CPF_CNPJ) VALUES (:SQ, :NUMERO, :SERIE, :EMITENTE, 7, :MUNICIPIO, "
            ":UNIDADE, :UNIDADE, ' -- ', ' -- ', :URXCRC, :VERSAO, '[REMETENTE] INVÁLIDO', :DOC, "
            "'[DESTINATARIO] INVÁLIDO', :DOC, '[TRANSPORTADOR] INVÁLIDO', :DOC)"));
        // The statement names :UNIDADE twice and :DOC three times; each is defined once, by name.
        // Status 7 and the ' -- ' texts stand in the statement itself.
        q.define(QStringLiteral("SQ"), chave)
            .define(QStringLiteral("NUMERO"), numero)
            .define(QStringLiteral("SERIE"), serie)
            .define(QStringLiteral("EMITENTE"), codEmitente)
            .define(QStringLiteral("MUNICIPIO"), municipio)
            .define(QStringLiteral("UNIDADE"), siglaUnidade)
            .define(QStringLiteral("URXCRC"), URXCRCInvalida(numero))
            .define(QStringLiteral("VERSAO"), versao)
            .define(QStringLiteral("DOC"), TdmCopiaParte::kCpfCnpjInvalido);
        q.executa();
        u.confirma();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{55123A0C-3420-4913-9471-237000323D5C}", e);
        throw;
    }
}

// ---------------------------------------------------------------- recovery, deletion, restore

void TdmNotaFiscal::RecuperaNota(const QString &numero, const QString &novaChave)
{
    // The old header by column name, read completely so that its query has ended before the
    // working set is opened or edited.
    QHash<QString, db::Valor> antiga;
    {
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT * FROM NOTA_FISCAL WHERE NUMERO_NOTA = :NUMERO_NOTA "
                                                 "AND COD_EMITENTE = :COD_EMITENTE"));
        q.define(QStringLiteral("NUMERO_NOTA"), numero).define(QStringLiteral("COD_EMITENTE"), emitente());
        q.executa();
        // A number the current emitter does not have leaves every working set as it was.
        if (!q.proxima())
            return;
        for (int i = 0; i < q.colunas().size(); ++i)
            antiga.insert(q.colunas()[i].nome, q.valor(i));
    }
    // What belonged to the old issue and must not pass to the new draft: its key, number and
    // series, status, print count, protocol, version and checksum. Key, number, series and status
    // are given their new values below.
    static const QStringList kFora{
        QStringLiteral("SQ_NOTA_FISCAL"),        QStringLiteral("NUMERO_NOTA"),
        QStringLiteral("SERIE_NOTA"),            QStringLiteral("COD_STATUS"),
        QStringLiteral("NUMERO_IMPRESSAO"),      QStringLiteral("COD_ALIQ_BC_FRETE"),
        QStringLiteral("COD_ALIQ_BC_CRED_PRES_FRETE"), QStringLiteral("PROTOCOLO_ENVIO_CORVIX"),
        QStringLiteral("DATA_HORA_PROTOCOLO"),   QStringLiteral("VERSAO"),
        QStringLiteral("URXCRC"),                QStringLiteral("DATA_CANCELAMENTO_ONLINE")};
    // A row can only be appended to an open set, so the emitter's list is opened when no filter
    // has done it yet.
    if (!cdsNotaFiscal.ativo())
        AbreNotasEmitente();
    cdsNotaFiscal.anexa();
    cdsNotaFiscal.defineValor(QStringLiteral("SQ_NOTA_FISCAL"), novaChave);
    // Null and not empty, like the drafts InsereNotaFiscal stores.
    cdsNotaFiscal.defineValor(QStringLiteral("NUMERO_NOTA"), db::Valor());
    cdsNotaFiscal.defineValor(QStringLiteral("SERIE_NOTA"), db::Valor());
    cdsNotaFiscal.defineValor(QStringLiteral("COD_STATUS"), 4);
    for (auto it = antiga.cbegin(); it != antiga.cend(); ++it) {
        if (kFora.contains(it.key()) || ehCopiaParte(it.key()))
            continue;
        // Only fields that are declared and hold data take a value. The hash gives its entries in
        // no fixed order, which does not matter because each column is set by itself.
        if (dataset::Campo *c = cdsNotaFiscal.procuraCampo(it.key()); c && c->natureza() == dataset::Natureza::Dados)
            c->defineValor(it.value());
    }
    // The parties are loaded by the old key, which is where their rows still are, while the items
    // go straight under the new one. This method does not store the draft's header; the new row
    // remains in the working set.
    const QString chaveAntiga = antiga.value(QStringLiteral("SQ_NOTA_FISCAL")).texto();
    exigeModulo(dmDestinatario(), "dmDestinatario").FiltraDestinatarioNota(chaveAntiga);
    exigeModulo(dmRemetente(), "dmRemetente").FiltraRemetenteNota(chaveAntiga);
    exigeModulo(dmTransportador(), "dmTransportador").FiltraTransportadorNota(chaveAntiga);
    exigeModulo(dmItensNota(), "dmItensNota").CopiaItensRecuperacao(numero, novaChave);
}

void TdmNotaFiscal::ExcluiNotaCompleta(const QString &sqNotaFiscal)
{
    // The number row to delete is the invoice's own: its emitter (not the
    // current one) and its series.
    QString numero, serie, codEmitente;
    // Read before the deletion, since afterwards nothing tells which number row belonged to this
    // key. On an error here nothing has been deleted and the method ends.
    try {
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT NUMERO_NOTA, SERIE_NOTA, COD_EMITENTE FROM NOTA_FISCAL "
                                                 "WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL"));
        q.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
        q.executa();
        if (q.proxima()) {
            numero = q.valor(0).texto();
            serie = q.valor(1).texto();
            codEmitente = q.valor(2).texto();
        }
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{360D5877-1621-4F75-8FA5-657350836D05}", e);
        return;
    }
    try {
        // One unit: a failure leaves the invoice whole rather than half gone.
        UnidadeTrabalho u(dm());
        // The count is not needed: when the header is already gone, the remaining party and item
        // rows of the key are still removed. A draft has an empty number and so no number row to
        // delete.
        excluiLinhasNota(u.transacao(), sqNotaFiscal);
        // A number row the purge already removed leaves nothing to delete.
        if (!numero.isEmpty())
            exigeModulo(dmSequenciaNumerica(), "dmSequenciaNumerica").ExcluiNumeroNota(numero, serie, codEmitente);
        u.confirma();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{E3656A1C-12EE-4BFF-9343-1328CBF796F0}", e);
    }
}

namespace {

// One copy packet's name and document per invoice key, or why it could not
// be read.
struct PartesDeUmPacote {
    // Name first, document second, under the key text as vek::restauracao::chave forms it; the
    // restore looks entries up with the same function.
    QHash<QString, std::pair<db::Valor, db::Valor>> porChave;
    QString erro;
};

// Runs in a thread of its own, so it works only on its arguments and local data. A reading error
// is returned as text, and the calling thread writes it to the log.
PartesDeUmPacote leParteDoPacote(const QString &arquivo, const QString &colunaNome)
{
    namespace r = vek::restauracao;
    PartesDeUmPacote lidas;
    QFile f(arquivo);
    // A packet that cannot be opened gives an empty result without an error text, so a missing
    // file is not logged.
    if (!f.open(QIODevice::ReadOnly))
        return lidas;
    try {
        packet::LeitorPacote leitor(f.readAll());
        // Position of a column by name in any letter case, or -1 when the packet lacks it. Any of
        // the three columns missing makes the packet useless here, and the result stays empty.
        auto indice = [&](const QString &nome) {
            for (qsizetype c = 0; c < leitor.colunas().size(); ++c)
                if (leitor.colunas()[c].nome.compare(nome, Qt::CaseInsensitive) == 0)
                    return c;
            return qsizetype(-1);
        };
        const qsizetype sq = indice(QStringLiteral("SQ_NOTA_FISCAL"));
        const qsizetype nome = indice(colunaNome);
        const qsizetype documento = indice(QStringLiteral("CPF_CNPJ"));
        if (sq < 0 || nome < 0 || documento < 0)
            return lidas;
        // Marks the three columns wanted of each row; only those positions of linha are used
        // below.
        QList<bool> quais(leitor.colunas().size(), false);
        quais[sq] = quais[nome] = quais[documento] = true;
        lidas.porChave.reserve(leitor.quantidade());
        QList<db::Valor> linha;
        // If a key occurs twice in the packet, the later row replaces the earlier one.
        while (leitor.proxima(linha, quais))
            lidas.porChave.insert(r::chave({linha[sq].texto()}), {linha[nome], linha[documento]});
    } catch (const std::exception &e) {
        // Rows read before the error are dropped too, so a packet damaged half-way does not
        // contribute part of its names.
        lidas.porChave.clear();
        lidas.erro = QString::fromUtf8(e.what());
    }
    return lidas;
}

// What the packets of the party copies beside `arquivoPacote` say of each
// header, as AtualizaPartesNotas would copy it from their tables. Only a
// help: a packet missing or unreadable gives nothing (the check before the
// restore has refused a damaged one already).
TdmNotaFiscal::PartesNotas partesDosPacotes(const QString &arquivoPacote)
{
    TdmNotaFiscal::PartesNotas partes;
    // The party packets are looked for in the folder of the headers' packet, each under its
    // module's backup entry name.
    const QDir pasta = QFileInfo(arquivoPacote).absoluteDir();
    // The numbers are positions in kCopias: each party's name goes there and its document one
    // further. A module that is not registered is skipped, and its two positions stay null.
    const std::pair<TdmCopiaParte *, int> membros[] = {
        {dmRemetente(), 0}, {dmDestinatario(), 2}, {dmTransportador(), 4}};
    // The three packets are read side by side; their names go in here.
    std::vector<std::pair<std::future<PartesDeUmPacote>, int>> leituras;
    for (const auto &[modulo, primeira] : membros) {
        if (!modulo)
            continue;
        // std::launch::async makes each reading start at once in its own thread. File path and
        // column name are worked out here, before the thread starts, so the modules themselves are
        // touched only by this thread.
        leituras.emplace_back(std::async(std::launch::async, leParteDoPacote,
                                         pasta.filePath(modulo->membro().entradaBackup + QStringLiteral(".xml")),
                                         modulo->membro().colunaNome),
                              primeira);
    }
    for (auto &[leitura, primeira] : leituras) {
        // get() waits for that reading, so all three have ended before the map is returned.
        // Logging happens here, on the calling thread.
        const PartesDeUmPacote lidas = leitura.get();
        if (!lidas.erro.isEmpty())
            VEK_LOG_ERRO("{9D2B7E14-5C3A-4F8E-B061-7A4E2C9D5F31}", lidas.erro);
        if (partes.isEmpty())
            partes.reserve(lidas.porChave.size());
        for (auto it = lidas.porChave.cbegin(); it != lidas.porChave.cend(); ++it) {
            // Makes the entry on first sight of the key. An invoice found only in the carrier's
            // packet gets positions 4 and 5 filled, and the other four stay null.
            auto &copias = partes[it.key()];
            copias[size_t(primeira)] = it->first;
            copias[size_t(primeira) + 1] = it->second;
        }
    }
    return partes;
}

} // namespace

bool TdmNotaFiscal::RestauraNotasFiscais(const QString &arquivoPacote)
{
    // The headers' packet is read first: a damaged one fails as it always did.
    const LinhasPacote linhas = lePacote(arquivoPacote);
    return RestauraNotasFiscais(linhas, partesDosPacotes(arquivoPacote));
}

bool TdmNotaFiscal::RestauraNotasFiscais(const LinhasPacote &linhas, const PartesNotas &partes)
{
    namespace r = vek::restauracao;
    // The valid headers change here: a reading kept before is no longer true.
    r::esqueceNotasValidas();
    // The numbers in use (status other than 7) per emitter and the keys
    // present, read once.
    QSet<QString> numeros = r::leChaves(
        dm(), QStringLiteral("SELECT NUMERO_NOTA, COD_EMITENTE FROM NOTA_FISCAL WHERE COD_STATUS <> 7"));
    // Keys are checked as well as numbers because a placeholder does not enter the set of numbers,
    // yet its key would still collide.
    QSet<QString> chaves = r::leChaves(dm(), QStringLiteral("SELECT SQ_NOTA_FISCAL FROM NOTA_FISCAL"));
    // The table's rows are one step of the restore's unit (a failure takes
    // back only them), written in blocks of rows; their checksums are taken
    // once all are in.
    UnidadeTrabalho u(dm());
    // The party copies given go in with the header when they fit its columns
    // (anything else is left to the fill after the copies).
    QStringList colunas = nomesColunas();
    // Stays empty when no party copies were given. The batch then has only the header's own
    // columns, and the loop below must add no further values.
    QList<int> tamanhosCopias;
    if (!partes.isEmpty()) {
        QStringList copias;
        for (const CopiaParte &c : kCopias)
            copias << QLatin1String(c.coluna);
        // Asks for no rows; it serves to learn the width of each copy column from the statement's
        // description.
        db::Consulta q(u.transacao(), QStringLiteral("SELECT %1 FROM NOTA_FISCAL WHERE 1 = 0")
                                          .arg(copias.join(QStringLiteral(", "))));
        for (const db::Coluna &c : q.colunas())
            tamanhosCopias << c.tamanho;
        colunas += copias;
    }
    const auto insercao = db::LoteComandos::insercao(u.transacao(), QStringLiteral("NOTA_FISCAL"), colunas);
    QSet<QString> restauradas;
    QStringList numerosInseridos; // of the rows given to the batch, for its error
    // The batch sends rows in blocks, so an error may belong to a row added earlier than the
    // current one. linhaComErro gives its position and numerosInseridos turns that into a number;
    // value() gives an empty text if the position is unknown.
    auto falhou = [&](const std::exception &e) {
        registraFalhaInsercao(numerosInseridos.value(insercao->linhaComErro()), e);
    };
    qint64 feitas = 0;
    for (const LinhaPacote &l : linhas) {
        // Counts every row of the packet, also those skipped below, so that progress reaches the
        // total.
        backup::AvancaLinhas(feitas++, linhas.size());
        TNotaFiscal nota;
        for (const ColunaNota &c : colunasNota())
            c.escreve(nota, l.value(QLatin1String(c.nome)));
        const QString sq = nota.SqNotaFiscal();
        const QString numero = nota.NumeroNota();
        // Drafts, which have no number, are not restored. A number blocks only its own emitter:
        // the same number of another emitter still goes in.
        if (numero.isEmpty() || numeros.contains(r::chave({numero, nota.CodEmitente()})))
            continue;
        // A key already present (a placeholder kept in both the packet and
        // the base) is skipped rather than ending the restore on the key.
        if (chaves.contains(r::chave({sq})))
            continue;
        // Recorded before the row is given to the batch so that the positions in both stay equal
        // even when that very call fails.
        numerosInseridos << numero;
        QList<db::Valor> valores = valoresInsercao(nota, sq);
        if (!tamanhosCopias.isEmpty()) {
            // An invoice the party packets do not mention gets null copies.
            const auto copias = partes.value(r::chave({sq}));
            for (size_t i = 0; i < copias.size(); ++i) {
                const db::Valor &v = copias[i];
                // A text longer than its column would make the insert fail and end the restore, so
                // a name of 75 characters for a column of 60 goes in as null. The comparison is in
                // characters.
                const bool cabe = v.ehTexto() && v.texto().size() <= tamanhosCopias.value(int(i));
                valores << (cabe ? v : db::Valor());
            }
        }
        try {
            insercao->adiciona(std::move(valores));
        } catch (const std::exception &e) {
            falhou(e);
            throw;
        }
        // Keys inserted now count as present, so a second row with the same key in this packet is
        // skipped.
        chaves.insert(r::chave({sq}));
        restauradas.insert(r::chave({sq}));
        // A placeholder does not occupy its number: when the packet holds one and also a real
        // invoice of the same number under another key, both go in, whichever comes first.
        if (nota.CodStatus() != 7)
            numeros.insert(r::chave({numero, nota.CodEmitente()}));
    }
    try {
        // Sends the rows still waiting in the last block. They may fail only here, which is why
        // the same error handling is needed again.
        insercao->termina();
    } catch (const std::exception &e) {
        falhou(e);
        throw;
    }
    // Runs after termina, when all rows are in the table, and covers only the keys inserted here;
    // headers that were already in the base keep their checksum.
    r::gravaChecksums(u.transacao(), QStringLiteral("NOTA_FISCAL"), SelecaoURXCRC(), {QStringLiteral("SQ_NOTA_FISCAL")},
                      restauradas);
    u.confirma();
    return true;
}

void TdmNotaFiscal::PreencheDadosEmitente()
{
    // Kept outside the block because the second query looks the municipality up by this name; the
    // block ends the first query before that.
    QString municipio;
    {
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT COD_UNID_ADM, MUNICIPIO_UNID_ADM, DESC_UNID_ADM FROM EMITENTE "
                                                 "WHERE COD_EMITENTE = :COD_EMITENTE"));
        q.define(QStringLiteral("COD_EMITENTE"), emitente());
        q.executa();
        if (q.proxima()) {
            municipio = q.valor(1).texto();
            cdsNotaFiscal.defineValor(QStringLiteral("EMIT_COD_UNID_ADM"), leInteiro(q.valor(0).texto()));
            cdsNotaFiscal.defineValor(QStringLiteral("EMIT_DESC_MUNICIP"), municipio);
            // The unit's description fills both fields, the tax office and the entity authorised
            // to issue.
            cdsNotaFiscal.defineValor(QStringLiteral("EMIT_DESCRICAO_SRF"), q.valor(2));
            cdsNotaFiscal.defineValor(QStringLiteral("EMIT_ENTID_AUTORIZ_EMISSAO"), q.valor(2));
        }
    }
    // The emitter's row holds the municipality's name but not its code, so the code is searched by
    // name within one state; a name alone could exist in several.
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT COD_MUNICIPIO FROM MUNICIPIO "
                                             "WHERE DESC_MUNICIPIO = :DESC_MUNICIPIO AND COD_UF = 14"));
    q.define(QStringLiteral("DESC_MUNICIPIO"), municipio);
    q.executa();
    // Stays at -9999 when no municipality has that name, which includes an emitter that was not
    // found. The field is thus always written, and no earlier code remains in it.
    qint64 codigo = -9999;
    if (q.proxima())
        codigo = q.valor(0).inteiro();
    cdsNotaFiscal.defineValor(QStringLiteral("EMIT_COD_MUNICIP"), codigo);
}

// ---------------------------------------------------------------- queries

namespace {
// True when the statement gives a row.
bool temLinha(ConsultaPrincipal &q)
{
    // One fetched row answers the question; the rest of the result is not read.
    q.executa();
    return q.proxima();
}
} // namespace

// Placeholders, status 7, do not count, so their number is reported as having no invoice. Errors
// reach the caller; the public ExisteNotaNumero logs them.
bool TdmNotaFiscal::existeNotaNumero(const QString &numero, const QString &codEmitente)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT 1 FROM NOTA_FISCAL WHERE NUMERO_NOTA = :NUMERO_NOTA "
                                             "AND COD_STATUS <> 7 AND COD_EMITENTE = :COD_EMITENTE"));
    q.define(QStringLiteral("NUMERO_NOTA"), numero).define(QStringLiteral("COD_EMITENTE"), codEmitente);
    return temLinha(q);
}

bool TdmNotaFiscal::ExisteNotaNumero(const QString &numero)
{
    try {
        return existeNotaNumero(numero, emitente());
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{718547D9-D688-4D1F-819D-F3BB4D35F61F}", e);
        // An error gives the same answer as a number that does not exist; only the log tells them
        // apart.
        return false;
    }
}

// Number and key must belong to the same header, and it must not be a placeholder. The emitter is
// not asked for, since the key already names one invoice.
bool TdmNotaFiscal::ExisteNotaValida(const QString &numero, const QString &sqNotaFiscal)
{
    try {
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT 1 FROM NOTA_FISCAL WHERE NUMERO_NOTA = :NUMERO_NOTA AND "
                                                 "SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL AND COD_STATUS <> 7"));
        q.define(QStringLiteral("NUMERO_NOTA"), numero).define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
        return temLinha(q);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{B6103635-3F57-4133-AB08-F774A2D04B46}", e);
        return false;
    }
}

// True when the emitter has this number in one of the statuses listed. An invoice with status 1, 2
// or 5, or a number without any invoice, gives false, as does an error.
bool TdmNotaFiscal::ExisteNotaNaoRecuperavel(const QString &numero)
{
    try {
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT 1 FROM NOTA_FISCAL WHERE NUMERO_NOTA = :NUMERO_NOTA AND "
                                                 "COD_STATUS IN (0, 3, 4, 6, 7, 8, 9 ) AND COD_EMITENTE = :COD_EMITENTE"));
        q.define(QStringLiteral("NUMERO_NOTA"), numero).define(QStringLiteral("COD_EMITENTE"), emitente());
        return temLinha(q);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{718547D9-D688-4D1F-819D-F3BB4D35F61F}", e);
        return false;
    }
}

bool TdmNotaFiscal::ExistemNotasPendentes(int modo)
{
    try {
        QString sql = QStringLiteral("SELECT 1 FROM NOTA_FISCAL WHERE COD_STATUS IN (2,3) ");
        // Mode 1 asks about the current emitter, any other mode about all of them. The same test
        // guards the binding below, because otherwise the statement has no such parameter.
        if (modo == 1)
            sql += QStringLiteral(" AND COD_EMITENTE = :COD_EMITENTE ");
        ConsultaPrincipal q(dm(), sql);
        if (modo == 1)
            q.define(QStringLiteral("COD_EMITENTE"), emitente());
        return temLinha(q);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{3E8D71A2-6B0C-4F95-8A1E-C27D5B940F63}", e);
        return false;
    }
}

int TdmNotaFiscal::ContaNotasEmitidas()
{
    try {
        // Counts every status but 1 and 4, so placeholders and cancelled invoices are included.
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT COUNT (*) FROM NOTA_FISCAL WHERE COD_EMITENTE = :COD_EMITENTE AND "
                                                 "      COD_STATUS NOT IN (1,4)"));
        q.define(QStringLiteral("COD_EMITENTE"), emitente());
        q.executa();
        const int n = q.proxima() ? int(q.valor(0).inteiro()) : 0;
        return n;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{0D78CCE4-C79F-447A-9A63-4692F3DD8DB5}", e);
        return 0;
    }
}

int TdmNotaFiscal::ObtemNumeroImpressao(const QString &numero)
{
    try {
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT NUMERO_IMPRESSAO FROM NOTA_FISCAL WHERE NUMERO_NOTA = :NUMERO_NOTA "
                                                 "AND COD_EMITENTE = :COD_EMITENTE"));
        q.define(QStringLiteral("NUMERO_NOTA"), numero).define(QStringLiteral("COD_EMITENTE"), emitente());
        q.executa();
        // 0 stands for never printed as well as for a number the emitter does not have.
        const int n = q.proxima() ? int(q.valor(0).inteiro()) : 0;
        return n;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{6F2C9A13-47D8-4B5E-9C01-D8E3A7B56F24}", e);
        return 0;
    }
}

// numero is written only when the header exists. On an unknown key or an error it keeps what the
// caller put in, so the caller should start it with the value that means not found.
void TdmNotaFiscal::ObtemNumeroNota(const QString &sqNotaFiscal, QString &numero)
{
    try {
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT NUMERO_NOTA FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL"));
        q.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
        q.executa();
        if (q.proxima())
            numero = q.valor(0).texto();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{360D5877-1621-4F75-8FA5-657350836D05}", e);
    }
}

void TdmNotaFiscal::ObtemVersaoNota(const QString &numero, QString &versao)
{
    try {
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT VERSAO FROM NOTA_FISCAL WHERE NUMERO_NOTA = :NUMERO_NOTA "
                                                 "AND COD_EMITENTE = :COD_EMITENTE"));
        q.define(QStringLiteral("NUMERO_NOTA"), numero).define(QStringLiteral("COD_EMITENTE"), emitente());
        q.executa();
        // As with ObtemNumeroNota, versao is left untouched when there is no row. The search is by
        // number within the current emitter, not by key.
        if (q.proxima())
            versao = q.valor(0).texto();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{BCA3252A-0462-4538-BD0E-E92ADA31755F}", e);
    }
}

// Errors reach the caller here, unlike in the queries above that log them. A rate that does not
// exist gives a default Money.
Money TdmNotaFiscal::ObtemAliquota(int sqAliquotaBc)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT VLR_ALIQUOTA FROM ALIQUOTA_BC WHERE SQ_ALIQUOTA_BC = :SQ_ALIQUOTA_BC"));
    q.define(QStringLiteral("SQ_ALIQUOTA_BC"), sqAliquotaBc);
    q.executa();
    Money r;
    if (q.proxima())
        r = Money::deValor(q.valor(0));
    return r;
}

// The group's column as it is stored; 0 also answers for a group that does not exist. Errors reach
// the caller, so a failed read is not taken for "not required".
int TdmNotaFiscal::ExigeGTA(int codGrupo)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT EXIGE_GTA FROM GRUPOS_PRODUTOS WHERE COD_GRUPO = :COD_GRUPO"));
    q.define(QStringLiteral("COD_GRUPO"), codGrupo);
    q.executa();
    const int r = q.proxima() ? int(q.valor(0).inteiro()) : 0;
    return r;
}

// Works as ExigeGTA does, on the environmental licence column: an unknown group gives 0 and a
// failed read raises.
int TdmNotaFiscal::ExigeLicencaAmbiental(int codGrupo)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT EXIGE_LICENCA_AMBIENTAL FROM GRUPOS_PRODUTOS WHERE COD_GRUPO = :COD_GRUPO"));
    q.define(QStringLiteral("COD_GRUPO"), codGrupo);
    q.executa();
    const int r = q.proxima() ? int(q.valor(0).inteiro()) : 0;
    return r;
}
