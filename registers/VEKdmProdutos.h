#pragma once
// TdmProdutos: the product register (PRODUTOS). Each product belongs to one
// product group and its description is unique within the group (the program
// checks that, the table does not). Codes come from the generator
// GEN_PRODUTO.
#include "core/VEKobjProduto.h"
#include "platform/dataset/ConjuntoDados.h"
#include <QString>
#include <memory>

class TdmPrincipal;
namespace vek::backup { class RegistroTabela; }

class TdmProdutos {
public:
    // Null: the process's main data module (dmPrincipal()) at each use.
    // Registers the backup entry "Produtos" while the module lives.
    explicit TdmProdutos(TdmPrincipal *dm = nullptr);
    ~TdmProdutos();
    TdmProdutos(const TdmProdutos &) = delete;
    TdmProdutos &operator=(const TdmProdutos &) = delete;

    // Every product, ordered by group name and description; the register
    // window edits it. Search fields (Tag 1): DESC_PRODUTO, DESC_GRUPO.
    vek::dataset::ConjuntoDados cdsProdutos;
    // The same rows for the invoice items' product list, narrowed to one
    // group by FiltraProdutosGrupo. Read only.
    vek::dataset::ConjuntoDados cdsLkpProdutos;
    // ORIGEM_PRODUTO_SERVICO: the origin list of the invoice items. Read only.
    vek::dataset::ConjuntoDados cdsOrigem_Produto_Servico;

    // A change of cdsProdutos (or of the product list) the database refused
    // while applying: the standard reconcile dialog decides
    // (ReconciliaErroAtualizacao).
    vek::dataset::AcaoReconciliacao cdsProdutosReconcileError(vek::dataset::ConjuntoDados &conjunto,
                                                              const vek::dataset::ErroAplicacao &erro);
    // A new code from GEN_PRODUTO when the current row of cdsProdutos has none.
    void GeraCodigoProduto();
    // Reopens cdsLkpProdutos on the products of one group (code as text) and
    // goes to its first row. A text that is no integer leaves the list empty.
    void FiltraProdutosGrupo(const QString &codGrupo);
    // A product with this group and description exists (any code).
    bool ExisteProduto(int codGrupo, const QString &descProduto);
    // Deletes the product with the object's code. True when a row went; an
    // error is logged and gives false.
    bool ExcluiProduto(const TProduto &produto);
    // Writes the product under its code, replacing whatever product holds
    // that code: the delete and the insert take effect together or not at
    // all. True when the row was written; an error is logged and gives false.
    bool InsereProduto(const TProduto &produto);
    // Restores the products of a backup packet (Produtos.xml): each row whose
    // group and description are not yet registered is written with
    // InsereProduto; registered ones are left alone. Afterwards GEN_PRODUTO
    // is moved past the highest code, so the next new product cannot collide
    // with a restored one. False when some row could not be written (the
    // other rows are still restored); an unreadable packet raises.
    bool RestauraProdutos(const QString &arquivo);
    // Moves GEN_PRODUTO up to the highest code in PRODUTOS when it is below
    // it (never down).
    void AjustaGeradorProduto();

private:
    TdmPrincipal &dm() const;
    TdmPrincipal *m_dm;
    std::unique_ptr<vek::backup::RegistroTabela> m_registroBackup;
};

// The process-wide instance (set by the start-up, nullptr before).
TdmProdutos *dmProdutos();
void defineDmProdutos(TdmProdutos *dm);
