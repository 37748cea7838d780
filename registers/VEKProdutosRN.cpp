/*
 * Judges whether the current product row needs saving and may be saved, reading and writing
 * cdsProdutos directly. VerificaGravacao chains the checks: it leaves early for an untouched row,
 * then has the code generated, and last looks for the description within the group. Required
 * fields are a separate check, made through the main data module.
 */
#include "VEKProdutosRN.h"
#include "VEKdmProdutos.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/dataset/ConjuntoDados.h"

using namespace vek;
using dataset::Campo;
using dataset::ConjuntoDados;

namespace {

bool inalterado(const Campo &c)
{
    // Nulls are settled before comparaValores: null against null is unchanged, null against a
    // value is a change.
    const db::Valor antes = c.valorAntigo();
    const db::Valor agora = c.valor();
    if (antes.ehNulo() || agora.ehNulo())
        return antes.ehNulo() == agora.ehNulo();
    return dataset::comparaValores(antes, agora) == 0;
}

} // namespace

TProdutosRN::TProdutosRN(TdmProdutos *dm) : m_dm(dm) {}

TdmProdutos &TProdutosRN::dm() const
{
    if (TdmProdutos *p = m_dm ? m_dm : dmProdutos())
        return *p;
    throw dataset::Erro(QStringLiteral("Módulo de dados de produtos não criado."));
}

void TProdutosRN::GeraCodigoProduto() { dm().GeraCodigoProduto(); }

bool TProdutosRN::ValidaCamposProduto()
{
    TdmPrincipal *principal = dmPrincipal();
    if (!principal)
        throw dataset::Erro(QStringLiteral("Módulo de dados principal não criado."));
    // The main module's answer is negated: its true stands for a field still missing.
    return !principal->VerificaCamposObrigatorios(dm().cdsProdutos);
}

bool TProdutosRN::ExisteProdutoGrupo()
{
    const ConjuntoDados &c = dm().cdsProdutos;
    return dm().ExisteProduto(int(c.valor(QStringLiteral("COD_GRUPO")).inteiro()),
                              c.valor(QStringLiteral("DESC_PRODUTO")).texto());
}

bool TProdutosRN::SemAlteracao() const
{
    const ConjuntoDados &c = dm().cdsProdutos;
    return inalterado(c.campo(QStringLiteral("COD_GRUPO"))) && inalterado(c.campo(QStringLiteral("DESC_PRODUTO")));
}

TProdutosRN::Verificacao TProdutosRN::VerificaGravacao()
{
    // This comes first so that an unchanged row, or an insert with group and description still
    // empty, leaves before a code is generated for it.
    if (SemAlteracao())
        return Verificacao::SemAlteracao;
    GeraCodigoProduto();
    if (ExisteProdutoGrupo())
        return Verificacao::Duplicado;
    return Verificacao::Pronto;
}

void TProdutosRN::PreencheDescricaoGrupo(const ConjuntoDados &grupos)
{
    ConjuntoDados &c = dm().cdsProdutos;
    const db::Valor grupo = c.valor(QStringLiteral("COD_GRUPO"));
    // A null group clears the description without searching the list.
    c.defineValor(QStringLiteral("DESC_GRUPO"),
                  grupo.ehNulo() ? db::Valor()
                                 : grupos.procura({QStringLiteral("COD_GRUPO")}, {grupo}, QStringLiteral("DESC_GRUPO")));
}
