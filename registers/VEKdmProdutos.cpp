/*
 * Maintains the PRODUTOS table through two datasets and through direct SQL, and takes part in the
 * table backup. cdsProdutos is the editable list, cdsLkpProdutos the same rows narrowed to one
 * group by FiltraProdutosGrupo. A restore passes each packet row through ExisteProduto and
 * InsereProduto, then lets AjustaGeradorProduto bring the code generator level with the table. New
 * codes come from that same generator in GeraCodigoProduto.
 */
#include "VEKdmProdutos.h"
#include "core/ReconciliaErro.h"
#include "core/BackupTabelas.h"
#include "core/UnidadeTrabalho.h"
#include "core/VEKDatamodulePrincipal.h"
#include "log/Log.h"
#include "platform/db/Consulta.h"
#include "platform/packet/Pacote.h"
#include <QLocale>

using namespace vek;
using dataset::ConjuntoDados;
using db::Valor;

namespace {

TdmProdutos *g_dmProdutos = nullptr;

const QString kSqlProdutos = QStringLiteral("SELECT * FROM PRODUTOS");

// Gives both product lists the same fields and order. The flag sets tag 1 on the two descriptions,
// and only cdsProdutos asks for it.
void declaraProdutos(ConjuntoDados &c, bool pesquisa)
{
    c.declara({.nome = "COD_GRUPO", .rotulo = "GRUPOS", .obrigatorio = true});
    c.declara({.nome = "COD_PRODUTO", .rotulo = "CÓDIGO PRODUTO", .obrigatorio = true});
    // The column holds 80 characters; 60 can be typed.
    c.declara({.nome = "DESC_PRODUTO", .rotulo = "DESCRIÇÃO DO PRODUTO", .tag = pesquisa ? 1 : 0, .obrigatorio = true,
               .tamanho = 60});
    c.declara({.nome = "DESC_GRUPO", .rotulo = "GRUPOS", .tag = pesquisa ? 1 : 0, .obrigatorio = false});
    // "MÁQUINAS" before "MUDANÇA", as a Brazilian user reads a list.
    c.defineColacao(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Sorted by group first, then by product within the group, under the collation set above.
    c.defineOrdem({QStringLiteral("DESC_GRUPO"), QStringLiteral("DESC_PRODUTO")});
}

} // namespace

TdmProdutos::TdmProdutos(TdmPrincipal *dm)
    : cdsProdutos(QStringLiteral("cdsProdutos")), cdsLkpProdutos(QStringLiteral("cdsLkpProdutos")),
      cdsOrigem_Produto_Servico(QStringLiteral("cdsOrigem_Produto_Servico")), m_dm(dm)
{
    dataset::Provedor provedor;
    provedor.conexao = [this]() -> db::Conexao & { return this->dm().MainConnection(); };
    provedor.transacaoAtual = [this] { return this->dm().TransacaoAtual(); };

    cdsProdutos.defineProvedor(provedor);
    cdsProdutos.defineSql(kSqlProdutos);
    cdsProdutos.defineAtualizacao(QStringLiteral("PRODUTOS"), {QStringLiteral("COD_PRODUTO")});
    declaraProdutos(cdsProdutos, true);

    // Both product lists share this handler, which goes through the member method so that there is
    // one place to change the reaction to a rejected update.
    const auto reconcilia = [this](dataset::ConjuntoDados &c, const dataset::ErroAplicacao &e) {
        return cdsProdutosReconcileError(c, e);
    };
    cdsProdutos.aoErroAplicacao = reconcilia;
    cdsLkpProdutos.aoErroAplicacao = reconcilia;

    cdsLkpProdutos.defineProvedor(provedor);
    cdsLkpProdutos.defineSql(kSqlProdutos);
    declaraProdutos(cdsLkpProdutos, false);

    cdsOrigem_Produto_Servico.defineProvedor(provedor);
    cdsOrigem_Produto_Servico.defineSql(QStringLiteral("select * from ORIGEM_PRODUTO_SERVICO"));
    cdsOrigem_Produto_Servico.declara({.nome = "COD_ORIGEM", .rotulo = "CÓDIGO ORIGEM"});
    cdsOrigem_Produto_Servico.declara({.nome = "DESC_ORIGEM", .rotulo = "DESCRIÇÃO ORIGEM"});

    m_registroBackup = std::make_unique<backup::RegistroTabela>(backup::TabelaBackup{
        .nome = QStringLiteral("Produtos"),
        .exporta = [this] { return backup::PacoteDaConsulta(this->dm(), QStringLiteral("PRODUTOS"), kSqlProdutos); },
        .restaura = [this](const QString &arquivo) { return RestauraProdutos(arquivo); }});
}

dataset::AcaoReconciliacao TdmProdutos::cdsProdutosReconcileError(dataset::ConjuntoDados &conjunto,
                                                                 const dataset::ErroAplicacao &erro)
{
    return ReconciliaErroAtualizacao(conjunto, erro);
}

TdmProdutos::~TdmProdutos()
{
    // Cleared only when the global still points here, so a newer instance stays registered.
    if (g_dmProdutos == this)
        g_dmProdutos = nullptr;
}

TdmPrincipal &TdmProdutos::dm() const
{
    if (TdmPrincipal *p = m_dm ? m_dm : dmPrincipal())
        return *p;
    throw dataset::Erro(QStringLiteral("Módulo de dados principal não criado."));
}

void TdmProdutos::GeraCodigoProduto()
{
    // A code is drawn only when the field is null. Calling this again, or on an existing product,
    // keeps the code and uses up no generator value.
    if (cdsProdutos.campo(QStringLiteral("COD_PRODUTO")).ehNulo())
        cdsProdutos.defineValor(QStringLiteral("COD_PRODUTO"), dm().RetornaProximoCodigo(QStringLiteral("GEN_PRODUTO")));
}

void TdmProdutos::FiltraProdutosGrupo(const QString &codGrupo)
{
    bool ok = false;
    // Surrounding blanks are ignored, so " 12 " selects group 12. Text that is not a number,
    // including an empty one, leads to a filter that rejects each row: the list is empty, not
    // complete.
    const qint64 grupo = codGrupo.trimmed().toLongLong(&ok);
    // The list is closed while the filter changes and opened again afterwards, then placed on its
    // first row.
    cdsLkpProdutos.fecha();
    cdsLkpProdutos.defineFiltro(ok ? ConjuntoDados::filtroIgual(QStringLiteral("COD_GRUPO"), Valor(grupo))
                                   : ConjuntoDados::Filtro([](const dataset::Registro &) { return false; }));
    cdsLkpProdutos.defineFiltrado(true);
    cdsLkpProdutos.abre();
    cdsLkpProdutos.primeiro();
}

// Looks for the description within the group and does not consider the code. Errors reach the
// caller.
bool TdmProdutos::ExisteProduto(int codGrupo, const QString &descProduto)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT 1 FROM PRODUTOS WHERE COD_GRUPO = :COD_GRUPO "
                                             "AND DESC_PRODUTO = :DESC_PRODUTO"));
    q.define(QStringLiteral("COD_GRUPO"), codGrupo);
    q.define(QStringLiteral("DESC_PRODUTO"), descProduto);
    q.executa();
    return q.proxima();
}

bool TdmProdutos::ExcluiProduto(const TProduto &produto)
{
    try {
        ConsultaPrincipal q(dm(), QStringLiteral("DELETE FROM PRODUTOS WHERE COD_PRODUTO = :COD_PRODUTO"));
        q.define(QStringLiteral("COD_PRODUTO"), produto.CodProduto());
        q.executa();
        // Unlike the address delete, a code that matches no row gives false, without a log entry.
        return q.linhasAfetadas() > 0;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{5C1B7E0A-3D58-4F2B-9A61-0E7D2C4B8F13}", e);
        return false;
    }
}

bool TdmProdutos::InsereProduto(const TProduto &produto)
{
    try {
        // The replacement of a product holding the same code and the insert
        // go together: a failed insert must not leave that product deleted.
        UnidadeTrabalho unidade(dm());
        {
            // The block ends the delete statement before the insert is built; both run in the
            // transaction of unidade.
            db::Consulta excluir(unidade.transacao(),
                                 QStringLiteral("DELETE FROM PRODUTOS WHERE COD_PRODUTO = :COD_PRODUTO"));
            excluir.define(QStringLiteral("COD_PRODUTO"), produto.CodProduto());
            excluir.executa();
        }
        db::Consulta inserir(unidade.transacao(),
                             QStringLiteral("INSERT INTO PRODUTOS (COD_GRUPO, COD_PRODUTO, DESC_PRODUTO, DESC_GRUPO) "
                                            "VALUES (:COD_GRUPO, :COD_PRODUTO, :DESC_PRODUTO, :DESC_GRUPO)"));
        inserir.define(QStringLiteral("COD_GRUPO"), produto.CodGrupo());
        inserir.define(QStringLiteral("COD_PRODUTO"), produto.CodProduto());
        inserir.define(QStringLiteral("DESC_PRODUTO"), produto.DescProduto());
        inserir.define(QStringLiteral("DESC_GRUPO"), produto.DescGrupo());
        inserir.executa();
        const bool inserido = inserir.linhasAfetadas() > 0;
        // An exception raised earlier skips this call, and unidade is destroyed before the catch
        // below runs.
        unidade.confirma();
        return inserido;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{9E4A2F61-7B3C-4D85-A1F0-6C2E8B5D3A47}", e);
        return false;
    }
}

void TdmProdutos::AjustaGeradorProduto()
{
    dm().Provedor().executa([](db::Transacao &t) {
        // COALESCE turns the missing maximum of an empty table into 0. GEN_ID with step 0 reads
        // the generator without advancing it, and RDB$DATABASE supplies the single row.
        db::Consulta q(t, QStringLiteral("SELECT (SELECT COALESCE(MAX(COD_PRODUTO), 0) FROM PRODUTOS), "
                                         "GEN_ID(GEN_PRODUTO, 0) FROM RDB$DATABASE"));
        q.executa();
        if (!q.proxima())
            return;
        // With 120 as the highest code and the generator at 100, it advances by 20. If another
        // terminal has drawn 101 in between, it ends at 121, still past the highest code. A
        // generator at 130 is left alone.
        const qint64 maior = q.valor(0).inteiro();
        const qint64 atual = q.valor(1).inteiro();
        // Both numbers are already copied, so the cursor can be closed before the generator is
        // advanced in the same transaction.
        q.fechaCursor();
        // A step rather than a reset: a code handed out meanwhile by another
        // terminal is never handed out again.
        if (maior > atual)
            t.conexao().proximoValor(QStringLiteral("GEN_PRODUTO"), t, maior - atual);
    });
}

bool TdmProdutos::RestauraProdutos(const QString &arquivo)
{
    // Read outside any try: an unreadable packet throws to the caller before a row is touched,
    // where the address restore returns false.
    const packet::Pacote pacote = packet::Pacote::le(arquivo);
    bool todos = true;
    for (int i = 0; i < pacote.quantidade(); ++i) {
        TProduto produto;
        produto.setCodGrupo(int(pacote.valor(i, QStringLiteral("COD_GRUPO")).inteiro()));
        produto.setDescGrupo(pacote.texto(i, QStringLiteral("DESC_GRUPO")));
        produto.setCodProduto(int(pacote.valor(i, QStringLiteral("COD_PRODUTO")).inteiro()));
        produto.setDescProduto(pacote.texto(i, QStringLiteral("DESC_PRODUTO")));
        // A row that cannot be written is logged and counted; the other rows
        // still go in.
        bool existe = false;
        // The test goes by group and description. If code 7 is now "A" and the packet holds 7 as
        // "B" in that group, "B" is not found, and InsereProduto deletes the present product 7
        // before inserting the packet's row.
        try {
            existe = ExisteProduto(produto.CodGrupo(), produto.DescProduto());
        } catch (const std::exception &e) {
            VEK_LOG_ERRO("{2B7D9C14-6E0F-4A3B-8D52-F1A6C3E9B074}", e);
            todos = false;
            // Without a clear answer the row must not reach InsereProduto, which could delete a
            // product with the same code.
            continue;
        }
        if (!existe && !InsereProduto(produto))
            todos = false;
    }
    // Restored rows bring their own codes and do not advance the generator, so it is adjusted once
    // after the loop, also when some rows failed.
    AjustaGeradorProduto();
    return todos;
}

TdmProdutos *dmProdutos() { return g_dmProdutos; }
// Keeps the pointer without owning it; a previous instance is not deleted.
void defineDmProdutos(TdmProdutos *dm) { g_dmProdutos = dm; }
