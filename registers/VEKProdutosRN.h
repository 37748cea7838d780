#pragma once
// TProdutosRN: the rules of a product save, over the current row of
// TdmProdutos::cdsProdutos. Made per save; holds no state of its own.
#include <QString>

class TdmProdutos;
namespace vek::dataset { class ConjuntoDados; }

class TProdutosRN {
public:
    // Null: the process's instance (dmProdutos()).
    explicit TProdutosRN(TdmProdutos *dm = nullptr);

    // What a save of the current row comes to before the required fields.
    enum class Verificacao {
        SemAlteracao, // group and description as before the edit: the edit is cancelled
        Duplicado,    // another product of the group has the description
        Pronto,
    };

    void GeraCodigoProduto();
    // True when every required field holds a value; the first empty one gets
    // the focus and raises ECampoObrigatorio with its message.
    bool ValidaCamposProduto();
    // A product with the current row's group and description is registered.
    bool ExisteProdutoGrupo();
    // Both the group and the description hold what they held before the
    // edit (for an insert: both still empty).
    bool SemAlteracao() const;
    // The checks of a save, in order: no change, then (with a code made
    // for a new row) the description's uniqueness within the group.
    Verificacao VerificaGravacao();
    // DESC_GRUPO of the current row := the group's name in the group list
    // (COD_GRUPO / DESC_GRUPO rows); cleared when the group is not listed.
    void PreencheDescricaoGrupo(const vek::dataset::ConjuntoDados &grupos);

private:
    TdmProdutos &dm() const;
    TdmProdutos *m_dm;
};
