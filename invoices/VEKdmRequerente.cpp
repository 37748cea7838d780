/*
 * Feeds the requester-type dataset from the main module's connection and current transaction, and
 * ties its scroll event to the invoice-type lookup, which is closed, given a new filter and opened
 * again at each move. The lookup is borrowed, so it must outlive this object or be replaced
 * through DefineTiposNota.
 */
#include "VEKdmRequerente.h"
#include "core/VEKDatamodulePrincipal.h"
#include <stdexcept>

using namespace vek;

namespace {
TdmRequerente *g_dmRequerente = nullptr;
}

TdmRequerente *dmRequerente() { return g_dmRequerente; }
void defineDmRequerente(TdmRequerente *dm) { g_dmRequerente = dm; }

TdmRequerente::TdmRequerente(TdmPrincipal *dm, dataset::ConjuntoDados *cdsTipo_Nota_Fiscal)
    : cdsTipo_Requerente(QStringLiteral("cdsTipo_Requerente")), m_dm(dm), m_tiposNota(cdsTipo_Nota_Fiscal)
{
    dataset::Provedor prv;
    // The module is looked up at each call, not here, so the object can be built before
    // dmPrincipal exists.
    prv.conexao = [this]() -> db::Conexao & { return this->dm().MainConnection(); };
    prv.transacaoAtual = [this] { return this->dm().TransacaoAtual(); };
    cdsTipo_Requerente.defineProvedor(prv);
    cdsTipo_Requerente.defineSql(QStringLiteral("SELECT * FROM TIPO_REQUERENTE"));
    cdsTipo_Requerente.defineAtualizacao(QStringLiteral("TIPO_REQUERENTE"), {QStringLiteral("COD_TIPO_REQUERENTE")});
    cdsTipo_Requerente.declara({.nome = QStringLiteral("COD_TIPO_REQUERENTE"),
                                .rotulo = QStringLiteral("CÓDIGO TIPO REQUERENTE"),
                                .obrigatorio = true});
    cdsTipo_Requerente.declara({.nome = QStringLiteral("DESC_TIPO_REQUERENTE"),
                                .rotulo = QStringLiteral("DESCRIÇÃO TIPO REQUERENTE"),
                                .obrigatorio = true});
    cdsTipo_Requerente.aposRolar = [this](dataset::ConjuntoDados &) { cdsTipo_RequerenteAfterScroll(); };
}

TdmRequerente::~TdmRequerente()
{
    if (g_dmRequerente == this)
        g_dmRequerente = nullptr;
}

TdmPrincipal &TdmRequerente::dm() const
{
    TdmPrincipal *p = m_dm ? m_dm : dmPrincipal();
    if (!p)
        throw std::logic_error("dmPrincipal ainda não existe");
    return *p;
}

void TdmRequerente::cdsTipo_RequerenteAfterScroll()
{
    if (!m_tiposNota)
        return;
    m_tiposNota->fecha();
    // The filter of the previous type goes first; otherwise moving from type 1 to type 4 would
    // still show only type 2.
    m_tiposNota->defineFiltrado(false);
    m_tiposNota->defineFiltro({});
    // A closed dataset gives a null type, which leaves the lookup unfiltered, as every type but 1
    // does.
    const db::Valor tipo = cdsTipo_Requerente.ativo() ? cdsTipo_Requerente.valor(QStringLiteral("COD_TIPO_REQUERENTE"))
                                                      : db::Valor();
    if (!tipo.ehNulo() && tipo.inteiro() == 1) {
        m_tiposNota->defineFiltro(dataset::ConjuntoDados::filtroIgual(QStringLiteral("COD_TIPO_NOTA_FISCAL"), 2));
        m_tiposNota->defineFiltrado(true);
    }
    m_tiposNota->abre();
}
