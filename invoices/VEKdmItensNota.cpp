/*
 * Keeps invoice items (NF_ITENS_NOTA) moving between a working dataset, the table, a temporary XML
 * file and the backup. FiltraItensNota loads the working set, PreparaNovoItem numbers a new row
 * and ListaItensNota turns the rows into TItensNota objects, the form the insert and update
 * methods take. valoresItem and itemDe are the two directions between object and columns, so a new
 * column belongs in both. Digests are written apart, by GravaURXCRCItens, which finds rows by
 * number and series and so must run after numbering. Recovery parks its copies in the file until
 * CarregaItensTemporarios takes them back.
 */
#include "VEKdmItensNota.h"
#include "core/URXRegistroConjunto.h"
#include "CopiaParteNota.h"
#include "VEKdmNotaFiscal.h"
#include "core/BackupTabelas.h"
#include "ChavesRestauracao.h"
#include "core/UnidadeTrabalho.h"
#include "core/URXFWUtils.h"
#include "core/VEKDatamodulePrincipal.h"
#include "log/Log.h"
#include "platform/db/Consulta.h"
#include "platform/db/LoteComandos.h"
#include "platform/system/PastaPrograma.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <stdexcept>

using namespace vek;

namespace {

TdmItensNota *g_dmItensNota = nullptr;

// Lets an item without a number or series be stored with NULL there instead of an empty text.
db::Valor textoOuNulo(const QString &texto) { return texto.isEmpty() ? db::Valor() : db::Valor(texto); }

// Begins with a space because it is joined directly to the end of a statement.
const QString kOrdem = QStringLiteral(" ORDER BY NUMERO_NOTA, SERIE_NOTA, ITEM_NOTA");

// The 19 columns an item writes (all but URXCRC), with the item's values.
QList<std::pair<QString, db::Valor>> valoresItem(const TItensNota &i)
{
    return {
        {QStringLiteral("SQ_NOTA_FISCAL"), i.SqNotaFiscal()},
        {QStringLiteral("NUMERO_NOTA"), textoOuNulo(i.NumeroNota())},
        {QStringLiteral("SERIE_NOTA"), textoOuNulo(i.SerieNota())},
        {QStringLiteral("ITEM_NOTA"), i.ItemNota()},
        {QStringLiteral("COD_GRUPO"), i.CodGrupo()},
        {QStringLiteral("DESC_ITEM"), i.DescItem()},
        {QStringLiteral("COD_ORIGEM"), i.CodOrigem()},
        {QStringLiteral("SIGLA_UND"), i.SiglaUnd()},
        {QStringLiteral("QUANTIDADE_ITEM"), i.QuantidadeItem().paraValor()},
        {QStringLiteral("VLR_UNIT_ITEM"), i.VlrUnitItem().paraValor()},
        {QStringLiteral("VLR_TOTAL_ITEM"), i.VlrTotalItem().paraValor()},
        {QStringLiteral("COD_CST"), i.CodCst()},
        {QStringLiteral("COD_ALIQ_ICMS_ITEM"), i.CodAliqIcmsItem()},
        {QStringLiteral("COD_BS_CALC_REDUZ_ITEM"), i.CodBsCalcReduzItem()},
        {QStringLiteral("COD_CRED_PRESUMIDO_ITEM"), i.CodCredPresumidoItem()},
        {QStringLiteral("VLR_ALIQ_ICMS_ITEM"), i.VlrAliqIcmsItem().paraValor()},
        {QStringLiteral("VLR_BS_CALC_REDUZ_ITEM"), i.VlrBsCalcReduzItem().paraValor()},
        {QStringLiteral("VLR_CRED_PRESUMIDO_ITEM"), i.VlrCredPresumidoItem().paraValor()},
        {QStringLiteral("VLR_FRETE_ITEM"), i.VlrFreteItem().paraValor()},
    };
}

// The columns an item is inserted with, in valoresItem's order.
QStringList colunasItem()
{
    // A default item is enough, as only the names are used. Taking them from valoresItem keeps the
    // column list and the value list in the same order, which the block insert of the restore
    // depends on.
    QStringList cols;
    for (const auto &[c, v] : valoresItem(TItensNota()))
        cols << c;
    return cols;
}

// An item from named values (a working-set row or a packet row).
template <class Le>
TItensNota itemDe(Le le)
{
    // `le` receives a column name and returns its value, so one mapping serves datasets, queries
    // and packet rows. URXCRC is not read here; the restore sets it itself.
    TItensNota i;
    i.setSqNotaFiscal(le("SQ_NOTA_FISCAL").texto());
    i.setNumeroNota(le("NUMERO_NOTA").texto());
    i.setSerieNota(le("SERIE_NOTA").texto());
    i.setItemNota(int(le("ITEM_NOTA").inteiro()));
    i.setCodGrupo(int(le("COD_GRUPO").inteiro()));
    i.setDescItem(le("DESC_ITEM").texto());
    i.setCodOrigem(int(le("COD_ORIGEM").inteiro()));
    i.setSiglaUnd(le("SIGLA_UND").texto());
    i.setQuantidadeItem(Money::deValor(le("QUANTIDADE_ITEM")));
    i.setVlrUnitItem(Money::deValor(le("VLR_UNIT_ITEM")));
    i.setVlrTotalItem(Money::deValor(le("VLR_TOTAL_ITEM")));
    i.setCodCst(int(le("COD_CST").inteiro()));
    i.setCodAliqIcmsItem(int(le("COD_ALIQ_ICMS_ITEM").inteiro()));
    i.setCodBsCalcReduzItem(int(le("COD_BS_CALC_REDUZ_ITEM").inteiro()));
    i.setCodCredPresumidoItem(int(le("COD_CRED_PRESUMIDO_ITEM").inteiro()));
    i.setVlrAliqIcmsItem(Money::deValor(le("VLR_ALIQ_ICMS_ITEM")));
    i.setVlrBsCalcReduzItem(Money::deValor(le("VLR_BS_CALC_REDUZ_ITEM")));
    i.setVlrCredPresumidoItem(Money::deValor(le("VLR_CRED_PRESUMIDO_ITEM")));
    i.setVlrFreteItem(Money::deValor(le("VLR_FRETE_ITEM")));
    return i;
}

// ---- the working copy file: every row of the working set, each non-null
// field as its plain text (numbers with ".", dates ISO), read back through
// the field's kind. A local file of this program only.

void gravaArquivoTemporario(const dataset::ConjuntoDados &cds, const QString &arquivo)
{
    // The folder may not exist yet. The result is not tested here because a missing folder makes
    // the open below fail, and that is reported.
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    // QSaveFile writes beside the target and replaces it only in commit(), so an error halfway
    // leaves an earlier file as it was.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Não foi possível gravar %1: %2").arg(arquivo, f.errorString()).toStdString());
    QXmlStreamWriter x(&f);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("itens"));
    const auto campos = cds.campos();
    for (int p = 0; p < cds.quantidade(); ++p) {
        x.writeStartElement(QStringLiteral("linha"));
        for (const dataset::Campo *c : campos) {
            // Only fields of nature Dados go to the file; any other kind is left out.
            if (c->natureza() != dataset::Natureza::Dados)
                continue;
            const db::Valor v = cds.valorEm(p, *c);
            // A null is written as no element at all, so reading back simply does not set that
            // field. An empty text does get an element and stays distinct from null.
            if (v.ehNulo())
                continue;
            x.writeStartElement(QStringLiteral("campo"));
            x.writeAttribute(QStringLiteral("nome"), c->nome());
            x.writeCharacters(v.texto());
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndDocument();
    if (!f.commit())
        throw std::runtime_error(QStringLiteral("Não foi possível gravar %1: %2").arg(arquivo, f.errorString()).toStdString());
}

// Returns one name-to-text map per "linha" element, in file order; converting the texts is left to
// the dataset that receives them.
QList<QHash<QString, QString>> leArquivoTemporario(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Não foi possível ler %1: %2").arg(arquivo, f.errorString()).toStdString());
    QXmlStreamReader x(&f);
    QList<QHash<QString, QString>> linhas;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("linha"))
            linhas.append(QHash<QString, QString>());
        else if (x.name() == QLatin1String("campo") && !linhas.isEmpty()) {
            // The attribute must be read first: readElementText moves the reader on to the closing
            // tag, where the attributes are gone.
            const QString nome = x.attributes().value(QLatin1String("nome")).toString();
            linhas.last().insert(nome, x.readElementText());
        }
    }
    // atEnd() is also true after a parse error, so without this test a damaged file would pass for
    // a shorter list of items.
    if (x.hasError())
        throw std::runtime_error(QStringLiteral("Arquivo %1 inválido: %2").arg(arquivo, x.errorString()).toStdString());
    return linhas;
}

} // namespace

TdmItensNota *dmItensNota() { return g_dmItensNota; }
void defineDmItensNota(TdmItensNota *dm) { g_dmItensNota = dm; }

// Declares the working set and the digest set and registers the table with the backup. No rows are
// asked for here.
TdmItensNota::TdmItensNota(TdmPrincipal *dm)
    : cdsItens_Nota(QStringLiteral("cdsItens_Nota")), cdsItens_NotaHASH(QStringLiteral("cdsItens_NotaHASH")), m_dm(dm)
{
    dataset::Provedor prv;
    // Connection and transaction are looked up when the provider is called, not now, so this
    // object can be built before the main module exists.
    prv.conexao = [this]() -> db::Conexao & { return this->dm().MainConnection(); };
    prv.transacaoAtual = [this] { return this->dm().TransacaoAtual(); };

    // Quantity and unit price show four decimals, totals and the other amounts two.
    const QString qtde = QStringLiteral("#,###,###,###,##0.0000");
    const QString valor = QStringLiteral("#,###,###,###,##0.00");
    cdsItens_Nota.defineProvedor(prv);
    cdsItens_Nota.defineSql(QStringLiteral("SELECT * FROM NF_ITENS_NOTA "));
    // Invoice key plus item number identify the row when changes are applied, so the pair must be
    // unique within the table.
    cdsItens_Nota.defineAtualizacao(QStringLiteral("NF_ITENS_NOTA"),
                                    {QStringLiteral("SQ_NOTA_FISCAL"), QStringLiteral("ITEM_NOTA")});
    // `rotulo` and `obrigatorio` are more than display settings: a required-field check such as
    // TValidaEmissaoNota's goes by the flag and shows the label in its warning.
    cdsItens_Nota.declara({.nome = "SQ_NOTA_FISCAL", .rotulo = "SQ - (PRODUTO / SERVIÇO)", .tag = 2, .obrigatorio = true});
    // Number and series are optional because a draft's items exist before the invoice has either.
    cdsItens_Nota.declara({.nome = "NUMERO_NOTA", .rotulo = "NUMERO NOTA - (PRODUTO / SERVIÇO)", .obrigatorio = false});
    cdsItens_Nota.declara({.nome = "SERIE_NOTA", .rotulo = "SERIE NOTA - (PRODUTO / SERVIÇO)", .obrigatorio = false});
    cdsItens_Nota.declara({.nome = "COD_GRUPO", .rotulo = "GRUPO - (PRODUTO / SERVIÇO)", .tag = 2, .obrigatorio = true});
    cdsItens_Nota.declara({.nome = "DESC_ITEM", .rotulo = "PRODUTO / SERVIÇO", .tag = 2, .obrigatorio = true});
    cdsItens_Nota.declara({.nome = "COD_ORIGEM", .rotulo = "ORIGEM  - (PRODUTO / SERVIÇO)", .tag = 2, .obrigatorio = true});
    cdsItens_Nota.declara(
        {.nome = "SIGLA_UND", .rotulo = "UNIDADE DE MEDIDA - (PRODUTO / SERVIÇO) ", .tag = 2, .obrigatorio = true});
    cdsItens_Nota.declara({.nome = "QUANTIDADE_ITEM", .rotulo = "QUANTIDADE - (PRODUTO / SERVIÇO)", .tag = 2,
                           .obrigatorio = true, .formato = qtde});
    cdsItens_Nota.declara({.nome = "VLR_UNIT_ITEM", .rotulo = "VALOR UNITÁRIO - (PRODUTO / SERVIÇO)", .tag = 2,
                           .obrigatorio = true, .formato = qtde});
    cdsItens_Nota.declara({.nome = "VLR_TOTAL_ITEM", .rotulo = "VALOR TOTAL - (PRODUTO / SERVIÇO)", .tag = 2,
                           .obrigatorio = true, .formato = valor});
    cdsItens_Nota.declara({.nome = "COD_CST", .rotulo = "TRIBUTAÇÃO  - (PRODUTO / SERVIÇO)", .tag = 2, .obrigatorio = true});
    cdsItens_Nota.declara(
        {.nome = "COD_BS_CALC_REDUZ_ITEM", .rotulo = "BC REDUZIDA DE - (PRODUTO / SERVIÇO)", .tag = 2, .obrigatorio = true});
    cdsItens_Nota.declara(
        {.nome = "COD_ALIQ_ICMS_ITEM", .rotulo = "ALÍQUOTA ICMS - (PRODUTO / SERVIÇO)", .tag = 2, .obrigatorio = true});
    cdsItens_Nota.declara({.nome = "COD_CRED_PRESUMIDO_ITEM", .rotulo = "CRÉDITO PRESUMIDO DE - (PRODUTO / SERVIÇO)",
                           .tag = 2, .obrigatorio = true});
    cdsItens_Nota.declara({.nome = "ITEM_NOTA", .rotulo = "ITEM - (PRODUTO / SERVIÇO)", .obrigatorio = true});
    cdsItens_Nota.declara({.nome = "VLR_ALIQ_ICMS_ITEM", .rotulo = "VALOR ALÍQUOTA ICMS  - (PRODUTO / SERVIÇO) ",
                           .tag = 2, .obrigatorio = true, .formato = valor});
    cdsItens_Nota.declara({.nome = "VLR_BS_CALC_REDUZ_ITEM", .rotulo = "VALOR BC REDUZIDA DE  - (PRODUTO / SERVIÇO)",
                           .tag = 2, .obrigatorio = true, .formato = valor});
    cdsItens_Nota.declara({.nome = "VLR_CRED_PRESUMIDO_ITEM",
                           .rotulo = "VALOR CRÉDITO PRESUMIDO  - (PRODUTO / SERVIÇO)", .tag = 2, .obrigatorio = true,
                           .formato = valor});
    cdsItens_Nota.declara(
        {.nome = "VLR_FRETE_ITEM", .rotulo = "VALOR FRETE  - (PRODUTO / SERVIÇO)", .obrigatorio = false, .formato = valor});
    cdsItens_Nota.declara({.nome = "URXCRC", .obrigatorio = false});

    // A set of its own lets the digests be computed without closing or moving the working set,
    // which may hold rows being edited.
    cdsItens_NotaHASH.defineProvedor(prv);
    cdsItens_NotaHASH.defineSql(SelecaoURXCRC() +
                                QStringLiteral(" WHERE IT.NUMERO_NOTA = :NUMERO_NOTA AND IT.SERIE_NOTA = :SERIE_NOTA "
                                               "ORDER BY IT.NUMERO_NOTA, IT.SERIE_NOTA, IT.ITEM_NOTA"));

    // The backup takes every item (not whatever the working set last loaded).
    m_registroBackup = std::make_unique<backup::RegistroTabela>(backup::TabelaBackup{
        .nome = QStringLiteral("Itens_Nota"),
        .exporta =
            [this] {
                // Ordering by key and item makes the exported rows come out in the same order for
                // the same data.
                return backup::PacoteDaConsulta(this->dm(), QStringLiteral("NF_ITENS_NOTA"),
                                                QStringLiteral("SELECT * FROM NF_ITENS_NOTA ORDER BY SQ_NOTA_FISCAL, ITEM_NOTA"));
            },
        .restaura = [this](const QString &arquivo) { return RestauraItensNota(arquivo); }});
}

TdmItensNota::~TdmItensNota()
{
    // Clears the global pointer only when it points here, so destroying a second instance does not
    // unregister the current one.
    if (g_dmItensNota == this)
        g_dmItensNota = nullptr;
}

// A module given to the constructor wins over the global one. With neither, it throws instead of
// returning a reference to nothing.
TdmPrincipal &TdmItensNota::dm() const
{
    TdmPrincipal *p = m_dm ? m_dm : dmPrincipal();
    if (!p)
        throw std::logic_error("dmPrincipal ainda não existe");
    return *p;
}

QString TdmItensNota::ArquivoTemporario() { return sys::caminhoNaPasta(QStringLiteral("Dados/cds_ITENS.xml")); }

// ---------------------------------------------------------------- working set

void TdmItensNota::FiltraItensNota(const QString &numero, const QString &serie, const QString &sqNotaFiscal, int modo)
{
    try {
        // The set is closed and its old parameters dropped before the statement changes; otherwise
        // values from an earlier mode would linger beside a WHERE clause that no longer names
        // them.
        cdsItens_Nota.fecha();
        cdsItens_Nota.limpaParametros();
        QString sql = QStringLiteral("SELECT * FROM NF_ITENS_NOTA");
        // Mode 1 selects by number and series, mode 2 by invoice key, and any other value loads
        // the items of all invoices.
        if (modo == 1) {
            sql += QStringLiteral(" WHERE NUMERO_NOTA = :NUMERO_NOTA AND SERIE_NOTA = :SERIE_NOTA");
            cdsItens_Nota.defineParametro(QStringLiteral("NUMERO_NOTA"), numero);
            cdsItens_Nota.defineParametro(QStringLiteral("SERIE_NOTA"), serie);
        } else if (modo == 2) {
            sql += QStringLiteral(" WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL");
            cdsItens_Nota.defineParametro(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
        }
        cdsItens_Nota.defineSql(sql + kOrdem);
        cdsItens_Nota.abre();
        cdsItens_Nota.primeiro();
    } catch (const std::exception &e) {
        // The error stops here, so a normal return does not prove that the set is open.
        VEK_LOG_ERRO("{C06824A8-121B-42E5-B96E-C3AA9F973160}", e);
    }
}

// Fills in number and key on the working set's current row; it neither appends the row nor posts
// it, which is left to the caller.
void TdmItensNota::PreparaNovoItem(const QString &sqNotaFiscal)
{
    try {
        // The highest number in use, not the row count: after a deletion the
        // count would hand out a number another row still has.
        qint64 maior = 0;
        const dataset::Campo &item = cdsItens_Nota.campo(QStringLiteral("ITEM_NOTA"));
        for (int p = 0; p < cdsItens_Nota.quantidade(); ++p)
            maior = std::max(maior, cdsItens_Nota.valorEm(p, item).inteiro());
        // Example: after item 3 of 1 to 4 is deleted, rows 1, 2 and 4 remain and the new one gets
        // 5, where a count would give 4 again. An empty set starts at 1.
        cdsItens_Nota.defineValor(QStringLiteral("ITEM_NOTA"), maior + 1);
        cdsItens_Nota.defineValor(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{13AABF8B-27E4-4468-B5B8-2A0EB158F791}", e);
    }
}

// Tests the current row. The codes and texts are missing only when null, so a code of 0 counts as
// filled, while quantity and unit price are missing when zero. After a logged error the answer is
// false.
bool TdmItensNota::ItemIncompleto()
{
    try {
        for (const char *c : {"COD_GRUPO", "DESC_ITEM", "COD_ORIGEM", "SIGLA_UND", "COD_CST", "COD_ALIQ_ICMS_ITEM",
                              "COD_BS_CALC_REDUZ_ITEM", "COD_CRED_PRESUMIDO_ITEM"}) {
            if (cdsItens_Nota.valor(QLatin1String(c)).ehNulo())
                return true;
        }
        return Money::deValor(cdsItens_Nota.valor(QStringLiteral("QUANTIDADE_ITEM"))).ehZero()
            || Money::deValor(cdsItens_Nota.valor(QStringLiteral("VLR_UNIT_ITEM"))).ehZero();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{1AD88531-A344-4453-BAD1-985A6C891B3B}", e);
        return false;
    }
}

// Reads by position instead of moving through the rows, so the current row stays where the user
// left it.
QList<TItensNota> TdmItensNota::ListaItensNota()
{
    QList<TItensNota> itens;
    for (int p = 0; p < cdsItens_Nota.quantidade(); ++p)
        itens.append(itemDe([&](const char *c) { return cdsItens_Nota.valorEm(p, cdsItens_Nota.campo(QLatin1String(c))); }));
    return itens;
}

// ---------------------------------------------------------------- statements

bool TdmItensNota::ExisteItemNota(const TItensNota &item)
{
    // Present means that all six columns match, not just the key: the same item number with
    // another description is not found. The restore builds its comparison key from the same six
    // columns.
    try {
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT 1 FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL "
                                                 "AND ITEM_NOTA = :ITEM_NOTA AND COD_GRUPO = :COD_GRUPO "
                                                 "AND DESC_ITEM = :DESC_ITEM AND COD_ORIGEM = :COD_ORIGEM "
                                                 "AND SIGLA_UND = :SIGLA_UND"));
        q.define(QStringLiteral("SQ_NOTA_FISCAL"), item.SqNotaFiscal())
            .define(QStringLiteral("ITEM_NOTA"), item.ItemNota())
            .define(QStringLiteral("COD_GRUPO"), item.CodGrupo())
            .define(QStringLiteral("DESC_ITEM"), item.DescItem())
            .define(QStringLiteral("COD_ORIGEM"), item.CodOrigem())
            .define(QStringLiteral("SIGLA_UND"), item.SiglaUnd());
        q.executa();
        return q.proxima();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{7C55B422-0BF9-47D4-8642-FB174FB8BAD2}", e);
        throw;
    }
}

// An item already present is updated instead, so storing the same item twice leaves one row. True
// means that a row was written; errors are logged and passed on, so the caller can abandon the
// whole invoice.
bool TdmItensNota::InsereItemNota(const TItensNota &item)
{
    try {
        if (ExisteItemNota(item))
            return AtualizaItemNota(item);
        const QStringList cols = colunasItem();
        UnidadeTrabalho u(dm());
        // The first parameter's colon is in the text and the join supplies the others: columns A
        // and B become "(A, B) VALUES (:A, :B)".
        db::Consulta q(u.transacao(), QStringLiteral("INSERT INTO NF_ITENS_NOTA (%1) VALUES (:%2)")
                                          .arg(cols.join(QStringLiteral(", ")), cols.join(QStringLiteral(", :"))));
        for (const auto &[c, v] : valoresItem(item))
            q.define(c, v);
        q.executa();
        const bool inseriu = q.linhasAfetadas() > 0;
        u.confirma();
        return inseriu;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{CA77DFB0-E365-4F4F-A97D-35AA2AC982A1}", e);
        throw;
    }
}

// Writes 15 of the 19 columns: the two key columns only locate the row, and number and series
// belong to AtualizaNumeroItens. URXCRC is not touched either, so a digest stored earlier stays
// until GravaURXCRCItens runs.
bool TdmItensNota::AtualizaItemNota(const TItensNota &item)
{
    try {
        static const QStringList kColunas{
            QStringLiteral("COD_ALIQ_ICMS_ITEM"), QStringLiteral("COD_BS_CALC_REDUZ_ITEM"),
            QStringLiteral("COD_CRED_PRESUMIDO_ITEM"), QStringLiteral("COD_CST"), QStringLiteral("COD_GRUPO"),
            QStringLiteral("COD_ORIGEM"), QStringLiteral("DESC_ITEM"), QStringLiteral("QUANTIDADE_ITEM"),
            QStringLiteral("VLR_TOTAL_ITEM"), QStringLiteral("VLR_UNIT_ITEM"), QStringLiteral("SIGLA_UND"),
            QStringLiteral("VLR_ALIQ_ICMS_ITEM"), QStringLiteral("VLR_BS_CALC_REDUZ_ITEM"),
            QStringLiteral("VLR_CRED_PRESUMIDO_ITEM"), QStringLiteral("VLR_FRETE_ITEM")};
        QStringList sets;
        // Each column becomes a pair such as "COD_CST = :COD_CST", named like the entries of
        // valoresItem, so the loop below can bind by name.
        for (const QString &c : kColunas)
            sets << c + QStringLiteral(" = :") + c;
        UnidadeTrabalho u(dm());
        db::Consulta q(u.transacao(), QStringLiteral("UPDATE NF_ITENS_NOTA SET %1 WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL "
                                                     "AND ITEM_NOTA = :ITEM_NOTA")
                                          .arg(sets.join(QStringLiteral(", "))));
        // Number and series are filtered out because the statement has no parameters of those
        // names.
        for (const auto &[c, v] : valoresItem(item)) {
            if (kColunas.contains(c) || c == QLatin1String("SQ_NOTA_FISCAL") || c == QLatin1String("ITEM_NOTA"))
                q.define(c, v);
        }
        q.executa();
        // False when no row has this key and item number; nothing is inserted in that case.
        const bool alterou = q.linhasAfetadas() > 0;
        u.confirma();
        return alterou;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{78FE1994-1796-45E9-A56D-D4C467695DF0}", e);
        throw;
    }
}

// Gives all items of one invoice its number and series in one statement; an empty text clears the
// column to NULL. An error is logged and not passed on.
void TdmItensNota::AtualizaNumeroItens(const QString &sqNotaFiscal, const QString &numero, const QString &serie)
{
    try {
        UnidadeTrabalho u(dm());
        db::Consulta q(u.transacao(), QStringLiteral("UPDATE NF_ITENS_NOTA SET NUMERO_NOTA = :NUMERO_NOTA, "
                                                     "SERIE_NOTA = :SERIE_NOTA WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL"));
        q.define(QStringLiteral("NUMERO_NOTA"), textoOuNulo(numero))
            .define(QStringLiteral("SERIE_NOTA"), textoOuNulo(serie))
            .define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
        q.executa();
        u.confirma();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{A8B88439-B74C-43DC-B0B6-3D95A478EB8E}", e);
    }
}

// Computes the digest of each stored item from the row as the database returns it. The lookup is
// by number and series, so items whose number is still NULL are not found and must be numbered
// first.
void TdmItensNota::GravaURXCRCItens(const QString &numero, const QString &serie)
{
    try {
        cdsItens_NotaHASH.fecha();
        cdsItens_NotaHASH.defineParametro(QStringLiteral("NUMERO_NOTA"), numero);
        cdsItens_NotaHASH.defineParametro(QStringLiteral("SERIE_NOTA"), serie);
        cdsItens_NotaHASH.abre();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{1C38C3E3-E757-4277-BFFA-35BD7B26B677}", e);
        // Without the rows there is nothing to compute, and the loop must not run on a set that
        // failed to open.
        return;
    }
    for (int p = 0; p < cdsItens_NotaHASH.quantidade(); ++p) {
        // Each row has its own try and its own unit, so one that fails is logged while the others
        // still get their digest.
        try {
            // linhaURXCRC and valor() read the current row, so the set must be moved before the
            // statement is filled.
            cdsItens_NotaHASH.vaiPara(p);
            UnidadeTrabalho u(dm());
            // Each row by its own key and item number: two invoices of other
            // emitters may share a number and series.
            db::Consulta q(u.transacao(), QStringLiteral("UPDATE NF_ITENS_NOTA SET URXCRC = :URXCRC "
                                                         "WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL AND ITEM_NOTA = :ITEM_NOTA"));
            q.define(QStringLiteral("URXCRC"), TURXUtils::CalculaURXCRC(linhaURXCRC(cdsItens_NotaHASH)))
                .define(QStringLiteral("SQ_NOTA_FISCAL"), cdsItens_NotaHASH.valor(QStringLiteral("SQ_NOTA_FISCAL")))
                .define(QStringLiteral("ITEM_NOTA"), cdsItens_NotaHASH.valor(QStringLiteral("ITEM_NOTA")));
            q.executa();
            u.confirma();
        } catch (const std::exception &e) {
            VEK_LOG_ERRO("{1C38C3E3-E757-4277-BFFA-35BD7B26B677}", e);
        }
    }
    cdsItens_NotaHASH.fecha();
}

// False covers two outcomes, no items under this key and a database error; the log tells them
// apart. The deletion is confirmed before the message is written.
bool TdmItensNota::ExcluiItensNota(const QString &sqNotaFiscal)
{
    try {
        UnidadeTrabalho u(dm());
        db::Consulta q(u.transacao(), QStringLiteral("DELETE FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL"));
        q.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
        q.executa();
        const bool excluiu = q.linhasAfetadas() > 0;
        u.confirma();
        if (!excluiu)
            log::info(QStringLiteral("[{0E696A2C-F992-4D08-A34B-8A1F72DCC36B}] Falha ao Deletar / Ou não existe "
                                     "registro NF_ITENS_NOTA de SQ: ")
                      + sqNotaFiscal);
        return excluiu;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{334080EE-FD82-47CA-9DE6-401CB77389B8}", e);
        return false;
    }
}

// Only removes the stored items; the new ones have to be inserted afterwards. There is no catch
// here, unlike in ExcluiItensNota, so a failed delete reaches the caller before new rows are added
// to old ones.
void TdmItensNota::SubstituiItens(const QString &sqNotaFiscal)
{
    UnidadeTrabalho u(dm());
    db::Consulta q(u.transacao(), QStringLiteral("DELETE FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL"));
    q.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
    q.executa();
    u.confirma();
}

// Deletes the items only if the invoice header is stored; items whose header is absent are left
// alone.
void TdmItensNota::ExcluiItensNotaExistente(const QString &sqNotaFiscal)
{
    try {
        UnidadeTrabalho u(dm());
        db::Consulta s(u.transacao(), QStringLiteral("SELECT 1 FROM NOTA_FISCAL WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL"));
        s.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
        s.executa();
        // Leaves without confirma, as nothing has been written in this unit.
        if (!s.proxima())
            return;
        db::Consulta q(u.transacao(), QStringLiteral("DELETE FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL"));
        q.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
        q.executa();
        u.confirma();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{C14B7390-087D-4451-ABD0-1AE95C5537F4}", e);
    }
}

// Derives the key from the number as the copy family does, so the placeholder item falls under the
// same key as the placeholder parties. Errors end here, whereas InsereItemInvalidoNaChave passes
// them on.
void TdmItensNota::InsereItemInvalido(const QString &numero)
{
    try {
        InsereItemInvalidoNaChave(TdmCopiaParte::ChaveInvalida(numero));
    } catch (const std::exception &) {
        // logged where it failed
    }
}

void TdmItensNota::InsereItemInvalidoNaChave(const QString &chave)
{
    try {
        UnidadeTrabalho u(dm());
        // Only the key, group, origin and description are given, with 1 as a filler for both
        // codes; the other columns are left to the table's defaults.
        db::Consulta q(u.transacao(), QStringLiteral("INSERT INTO NF_ITENS_NOTA (SQ_NOTA_FISCAL, COD_GRUPO, COD_ORIGEM, "
                                                     "DESC_ITEM) VALUES (:SQ_NOTA_FISCAL, 1, 1, :DESC_ITEM)"));
        q.define(QStringLiteral("SQ_NOTA_FISCAL"), chave)
            .define(QStringLiteral("DESC_ITEM"), QStringLiteral("[ITEM NOTA] INVÁLIDO"));
        q.executa();
        u.confirma();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{C0EF586A-1636-4D5A-9A5D-3D4D545EBF22}", e);
        throw;
    }
}

// ---------------------------------------------------------------- recovery

void TdmItensNota::CopiaItensRecuperacao(const QString &numero, const QString &novaChave)
{
    // Copies an old invoice's items to a new key in a fixed order: read the old rows, append them
    // to the working set, apply, reload, write the file, and only then delete the applied rows.
    // One unit encloses the steps, and an error is passed on after logging.
    try {
        UnidadeTrabalho u(dm());
        // The items of the current emitter's invoice of that number (another
        // emitter may use the same number).
        QList<QList<std::pair<QString, db::Valor>>> antigos;
        {
            db::Consulta q(u.transacao(), QStringLiteral(
                                              "SELECT I.* FROM NF_ITENS_NOTA I WHERE I.NUMERO_NOTA = :NUMERO_NOTA AND "
                                              "I.SQ_NOTA_FISCAL IN (SELECT N.SQ_NOTA_FISCAL FROM NOTA_FISCAL N "
                                              "WHERE N.NUMERO_NOTA = :NUMERO_NOTA AND N.COD_EMITENTE = :COD_EMITENTE) "
                                              "ORDER BY I.ITEM_NOTA"));
            q.define(QStringLiteral("NUMERO_NOTA"), numero).define(QStringLiteral("COD_EMITENTE"), dm().CodEmitenteAtual());
            q.executa();
            while (q.proxima()) {
                QList<std::pair<QString, db::Valor>> linha;
                // Every column the table returns is kept by name, so the copy does not depend on
                // the list in valoresItem.
                for (int i = 0; i < q.colunas().size(); ++i)
                    linha.append({q.colunas()[i].nome, q.valor(i)});
                antigos.append(linha);
            }
        }
        // Opened on the new key, so the set has its columns ready to receive the copies.
        if (!cdsItens_Nota.ativo())
            FiltraItensNota(QString(), QString(), novaChave, 2);
        // Drops changes still pending in the set; otherwise they would be applied together with
        // the copies.
        cdsItens_Nota.cancelaAtualizacoes();
        for (const auto &linha : antigos) {
            cdsItens_Nota.anexa();
            for (const auto &[coluna, valor] : linha) {
                // The copies belong to an unnumbered draft, so the old number and series must not
                // follow them, nor a digest taken from the old row.
                if (coluna == QLatin1String("NUMERO_NOTA") || coluna == QLatin1String("SERIE_NOTA")
                    || coluna == QLatin1String("URXCRC"))
                    continue;
                // Only the key is replaced; ITEM_NOTA keeps its value, so the copies have the same
                // numbering as the originals.
                cdsItens_Nota.defineValor(coluna, coluna == QLatin1String("SQ_NOTA_FISCAL") ? db::Valor(novaChave) : valor);
            }
            cdsItens_Nota.grava();
        }
        cdsItens_Nota.aplicaAtualizacoes();
        // Reloading must come before the delete below, which would leave nothing to read. The file
        // then holds the rows as the database returned them, and the set keeps showing them
        // afterwards because it is not reloaded again.
        FiltraItensNota(QString(), QString(), novaChave, 2);
        gravaArquivoTemporario(cdsItens_Nota, ArquivoTemporario());
        // The copies live only in the working set and the file until the new
        // draft is stored.
        db::Consulta d(u.transacao(), QStringLiteral("DELETE FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL"));
        d.define(QStringLiteral("SQ_NOTA_FISCAL"), novaChave);
        d.executa();
        u.confirma();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{D48BE18A-6DA4-41AB-BE71-8A30BA49A75E}", e);
        throw;
    }
}

// Takes the parked copies back into the working set, where they are posted but not applied to the
// table. False means only that there was no file; a file that cannot be read throws.
bool TdmItensNota::CarregaItensTemporarios()
{
    const QString arquivo = ArquivoTemporario();
    if (!QFile::exists(arquivo))
        return false;
    const auto linhas = leArquivoTemporario(arquivo);
    // One file holds the items of one invoice, so the first row's key stands for all of them.
    const QString chave = linhas.isEmpty() ? QString() : linhas.first().value(QStringLiteral("SQ_NOTA_FISCAL"));
    cdsItens_Nota.fecha();
    cdsItens_Nota.limpaParametros();
    cdsItens_Nota.defineSql(QStringLiteral("SELECT * FROM NF_ITENS_NOTA WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL") + kOrdem);
    cdsItens_Nota.defineParametro(QStringLiteral("SQ_NOTA_FISCAL"), chave);
    cdsItens_Nota.abre();
    for (const auto &linha : linhas) {
        const dataset::Campo &item = cdsItens_Nota.campo(QStringLiteral("ITEM_NOTA"));
        bool presente = false;
        // A row already in the set wins over the file's: with items 1 and 2 stored and 1, 2 and 3
        // in the file, only 3 is added. Rows added by this loop are seen too, so a repeated number
        // enters once.
        for (int p = 0; p < cdsItens_Nota.quantidade() && !presente; ++p)
            presente = cdsItens_Nota.valorEm(p, item).texto() == linha.value(QStringLiteral("ITEM_NOTA"));
        if (presente)
            continue;
        cdsItens_Nota.anexa();
        for (auto it = linha.cbegin(); it != linha.cend(); ++it) {
            // Names the table does not have are skipped, so a file written with other columns can
            // still be loaded.
            if (cdsItens_Nota.procuraCampo(it.key()))
                cdsItens_Nota.defineValor(it.key(), it.value());
        }
        cdsItens_Nota.grava();
    }
    cdsItens_Nota.primeiro();
    // Removed only after every line is in the set; an exception before this point leaves the file
    // for another attempt.
    QFile::remove(arquivo);
    return true;
}

// ---------------------------------------------------------------- restore

bool TdmItensNota::RestauraItensNota(const LinhasPacote &linhas)
{
    // The items are checked against the invoice headers, so the restore refuses to start without
    // the invoice module.
    TdmNotaFiscal *nf = dmNotaFiscal();
    if (!nf)
        throw std::logic_error("dmNotaFiscal ainda não existe");
    namespace r = vek::restauracao;
    // The headers are in by now: their valid keys, and the items present as
    // the existence check compares them, read once.
    const QSet<QString> validas = r::notasValidas(dm());
    // Joins the six columns that ExisteItemNota compares, so a lookup in memory replaces one query
    // for each packet row.
    auto chaveExistencia = [](const TItensNota &i) {
        return r::chave({i.SqNotaFiscal(), QString::number(i.ItemNota()), QString::number(i.CodGrupo()), i.DescItem(),
                         QString::number(i.CodOrigem()), i.SiglaUnd()});
    };
    QSet<QString> presentes;
    {
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT * FROM NF_ITENS_NOTA"));
        q.executa();
        while (q.proxima())
            presentes.insert(chaveExistencia(itemDe([&](const char *c) { return q.valor(QLatin1String(c)); })));
    }
    // The table's rows are one step of the restore's unit, written in blocks
    // of rows; their checksums are taken once all are in.
    UnidadeTrabalho u(dm());
    // Each item comes in with the digest it brings: when the row as stored
    // matches it, the checksum pass below leaves the row alone.
    const auto insercao = db::LoteComandos::insercao(u.transacao(), QStringLiteral("NF_ITENS_NOTA"),
                                                     colunasItem() << QStringLiteral("URXCRC"));
    // Key and item number of the rows added here; only these go to the checksum pass, and rows
    // stored before are not among them.
    QSet<QString> restauradas;
    qint64 feitas = 0;
    for (const LinhaPacote &l : linhas) {
        // Advanced before any test, so skipped rows count too and the progress reaches the full
        // number of lines.
        backup::AvancaLinhas(feitas++, linhas.size());
        TItensNota item = itemDe([&](const char *c) { return l.value(QLatin1String(c)); });
        item.setURXCRC(l.value(QStringLiteral("URXCRC")).texto());
        const QString numero = item.NumeroNota();
        // Number and key must belong together to a valid header. Items without a number are
        // dropped, and so are those whose header did not come in.
        if (numero.isEmpty() || !validas.contains(r::chave({numero, item.SqNotaFiscal()})))
            continue;
        const QString existencia = chaveExistencia(item);
        // Rows already stored stay as they are, which makes a second restore of the same packet
        // add nothing.
        if (presentes.contains(existencia))
            continue;
        // The values go in by position: first the 19 of valoresItem, then URXCRC, exactly as the
        // insert's columns were listed.
        QList<db::Valor> valores;
        for (auto &[c, v] : valoresItem(item))
            valores << std::move(v);
        // Only what has a digest's form: anything else could not be right.
        valores << (item.URXCRC().size() == 40 ? db::Valor(item.URXCRC()) : db::Valor());
        try {
            insercao->adiciona(std::move(valores));
        } catch (const std::exception &e) {
            VEK_LOG_ERRO("{CA77DFB0-E365-4F4F-A97D-35AA2AC982A1}", e);
            throw;
        }
        // Added to the set as well, so a row repeated inside the packet is skipped the second
        // time.
        presentes.insert(existencia);
        restauradas.insert(r::chave({item.SqNotaFiscal(), QString::number(item.ItemNota())}));
    }
    try {
        // Ends the block insert before the checksum pass, which needs all the rows in the table.
        // It has its own catch because a database error can also surface here, after the loop.
        insercao->termina();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{CA77DFB0-E365-4F4F-A97D-35AA2AC982A1}", e);
        throw;
    }
    // Runs in the same transaction as the inserts, so rows and digests are confirmed together.
    r::gravaChecksums(u.transacao(), QStringLiteral("NF_ITENS_NOTA"), SelecaoURXCRC(),
                      {QStringLiteral("SQ_NOTA_FISCAL"), QStringLiteral("ITEM_NOTA")}, restauradas);
    u.confirma();
    // Reached also when every row was skipped; a failure leaves by exception and not as false.
    return true;
}
