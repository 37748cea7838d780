#pragma once
// One unit of work on the main connection.
//
// Where no transaction is active, the unit starts the program's explicit
// transaction (TdmPrincipal::IniciaTransacao), so every statement, dataset
// and store called inside it runs in it; confirma() commits it, and leaving
// the scope without confirma() (an exception, an early return) rolls it back.
//
// Where a transaction is already active, the unit joins it under a
// savepoint: confirma() only releases the savepoint (whoever started the
// transaction commits or rolls back), and leaving without confirma() rolls
// back to the savepoint, so a failed inner step takes back its own
// statements and nothing of the caller's.
//
//   UnidadeTrabalho u(dm);
//   db::Consulta q(u.transacao(), sql);
//   ...
//   u.confirma();
//
// Units nest freely; they must end in the reverse order of their creation
// (scopes do that by themselves).
#include <QString>

class TdmPrincipal;
namespace vek::db { class Transacao; }

class UnidadeTrabalho {
public:
    explicit UnidadeTrabalho(TdmPrincipal &dm);
    ~UnidadeTrabalho(); // not confirmed: rolled back (never throws)
    UnidadeTrabalho(const UnidadeTrabalho &) = delete;
    UnidadeTrabalho &operator=(const UnidadeTrabalho &) = delete;

    // The transaction the unit's statements run in; throws std::logic_error
    // once the unit has ended.
    vek::db::Transacao &transacao() const;
    // True when this unit started the transaction (it will commit it).
    bool propria() const { return m_propria; }
    bool ativa() const { return m_ativa; }

    // Commits what this unit started, or keeps the joined work. Errors of the
    // commit reach the caller (the unit has then rolled back).
    void confirma();
    // Takes back the unit's work now (rollback, or rollback to its savepoint).
    void cancela();

private:
    void desfaz() noexcept;

    TdmPrincipal &m_dm;
    vek::db::Transacao *m_t = nullptr;
    bool m_propria = false;
    bool m_ativa = false;
    QString m_savepoint;
};
