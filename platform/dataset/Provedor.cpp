/*
 * Runs work inside a transaction. executa lends an open one to the work without committing it,
 * which stays with whoever opened it; otherwise it starts and commits its own. With no connection
 * lookup it throws before any work.
 */
#include "Provedor.h"
#include "ConjuntoDados.h"

namespace vek::dataset {

void Provedor::executa(const std::function<void(db::Transacao &)> &trabalho) const
{
    if (!conexao)
        throw Erro(QStringLiteral("Conjunto de dados sem conexão com o banco."));
    if (transacaoAtual) {
        if (db::Transacao *t = transacaoAtual()) {
            trabalho(*t);
            return;
        }
    }
    auto propria = conexao().iniciaTransacao();
    trabalho(*propria);
    propria->commit(); // on an exception the destructor rolls back
}

Provedor Provedor::de(db::Conexao &c)
{
    Provedor p;
    p.conexao = [&c]() -> db::Conexao & { return c; };
    return p;
}

} // namespace vek::dataset
