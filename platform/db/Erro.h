#pragma once
// A database error with Firebird's codes, so callers can tell an expected
// outcome (an update conflict between two terminals) from a real failure.
#include <QList>
#include <QString>
#include <stdexcept>

namespace vek::db {

class Erro : public std::runtime_error {
public:
    Erro(const QString &mensagem, QList<long> gdscodes = {}, int sqlcode = 0, QString sqlstate = {},
         qint64 transacaoConcorrente = 0);

    QString mensagem() const { return m_mensagem; }
    const QList<long> &gdscodes() const { return m_gdscodes; }
    int sqlcode() const { return m_sqlcode; }
    QString sqlstate() const { return m_sqlstate; }
    bool contem(long gdscode) const { return m_gdscodes.contains(gdscode); }
    // Two transactions updated one row (isc_deadlock / isc_update_conflict).
    bool ehConflitoAtualizacao() const;
    // The other transaction of a conflict ("concurrent transaction number
    // is N"); 0 when the error names none.
    qint64 transacaoConcorrente() const { return m_transacaoConcorrente; }

private:
    QString m_mensagem;
    QList<long> m_gdscodes;
    int m_sqlcode;
    QString m_sqlstate;
    qint64 m_transacaoConcorrente;
};

namespace gds {
constexpr long deadlock = 335544336;
constexpr long update_conflict = 335544451;
constexpr long lock_conflict = 335544345;
constexpr long lock_timeout = 335544510;
constexpr long concurrent_transaction = 335544878;
constexpr long unique_key_violation = 335544665;
constexpr long no_dup = 335544349;
constexpr long foreign_key = 335544466;
constexpr long not_valid = 335544347;
constexpr long io_error = 335544344;
constexpr long string_truncation = 335544914;
constexpr long arith_except = 335544321;
constexpr long shutdown = 335544528; // the database is shut down
} // namespace gds

} // namespace vek::db
