#pragma once
// How a dataset reaches the database: the connection, and the transaction a
// unit of work has open (if any). Reads and applies run inside that
// transaction when there is one; otherwise each runs in a short transaction of
// its own that commits when the work is done.
#include "platform/db/Conexao.h"
#include <functional>

namespace vek::dataset {

struct Provedor {
    // Looked up on every use: the owner may reconnect between two uses.
    std::function<db::Conexao &()> conexao;
    // The open unit of work, or nullptr. May be left empty.
    std::function<db::Transacao *()> transacaoAtual;

    bool valido() const { return bool(conexao); }
    void executa(const std::function<void(db::Transacao &)> &trabalho) const;

    // A provider on a fixed connection, with no unit of work of its own.
    static Provedor de(db::Conexao &conexao);
};

} // namespace vek::dataset
