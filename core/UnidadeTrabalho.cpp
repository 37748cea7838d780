#include "UnidadeTrabalho.h"
#include "VEKDatamodulePrincipal.h"
#include "platform/db/Conexao.h"
#include <stdexcept>

using namespace vek;

namespace {
// Depth of joined units: each level has a savepoint name of its own.
thread_local int t_profundidade = 0;
} // namespace

UnidadeTrabalho::UnidadeTrabalho(TdmPrincipal &dm) : m_dm(dm)
{
    if (db::Transacao *t = dm.TransacaoAtual()) {
        m_savepoint = QStringLiteral("VEK_UNIDADE_%1").arg(t_profundidade + 1);
        dm.MainConnection().executaDireto(QStringLiteral("SAVEPOINT ") + m_savepoint, *t);
        ++t_profundidade;
        m_t = t;
    } else {
        dm.IniciaTransacao();
        m_t = dm.TransacaoAtual();
        m_propria = true;
    }
    m_ativa = true;
}

UnidadeTrabalho::~UnidadeTrabalho()
{
    if (m_ativa)
        desfaz();
}

db::Transacao &UnidadeTrabalho::transacao() const
{
    if (!m_ativa)
        throw std::logic_error("UnidadeTrabalho: a unidade já terminou");
    return *m_t;
}

void UnidadeTrabalho::confirma()
{
    if (!m_ativa)
        return;
    m_ativa = false;
    if (m_propria) {
        // Only the transaction this unit started; someone may have ended it
        // already (then there is nothing of ours left to commit).
        if (m_dm.TransacaoAtual() != m_t)
            return;
        try {
            m_dm.ConfirmaTransacao();
        } catch (...) {
            m_dm.CancelaTransacao();
            throw;
        }
        return;
    }
    --t_profundidade;
    if (m_dm.TransacaoAtual() == m_t)
        m_dm.MainConnection().executaDireto(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint + QStringLiteral(" ONLY"),
                                            *m_t);
}

void UnidadeTrabalho::cancela()
{
    if (m_ativa)
        desfaz();
}

void UnidadeTrabalho::desfaz() noexcept
{
    m_ativa = false;
    if (!m_propria)
        --t_profundidade;
    try {
        if (m_dm.TransacaoAtual() != m_t)
            return;
        if (m_propria) {
            m_dm.CancelaTransacao();
        } else {
            db::Conexao &c = m_dm.MainConnection();
            c.executaDireto(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint, *m_t);
            c.executaDireto(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint + QStringLiteral(" ONLY"), *m_t);
        }
    } catch (...) {
        // A connection that went away has taken the work with it.
    }
}
