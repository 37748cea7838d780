#pragma once
// Firebird 3 attachments and transactions over the client's OO API.
// A plain path opens the file with the embedded engine; "host/port:path"
// reaches a server. Text travels as WIN1252, the database's character set.
#include "Erro.h"
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

namespace Firebird { class IAttachment; class ITransaction; }

namespace vek::db {

struct ParametrosConexao {
    QString banco;              // path, or host/port:path
    QString usuario = "SYSDBA";
    QString senha;              // never logged
    QString papel;              // SQL role, optional
    int paginasCache = 0;       // pages of this attachment's cache; 0: the engine's setting
};

class Transacao;

class Conexao {
public:
    static std::unique_ptr<Conexao> abre(const ParametrosConexao &p);
    // Creates a new database file (dialect 3, default character set WIN1252).
    static std::unique_ptr<Conexao> cria(const ParametrosConexao &p, int tamanhoPagina = 8192);
    ~Conexao(); // detaches; an open transaction is rolled back by the server

    Conexao(const Conexao &) = delete;
    Conexao &operator=(const Conexao &) = delete;

    QString banco() const { return m_banco; }
    void fecha();
    bool aberta() const { return m_att != nullptr; }

    // Read committed, record version, wait on locks, read-write.
    std::unique_ptr<Transacao> iniciaTransacao();
    // The same, but a row another transaction holds fails (lock conflict)
    // after at most `segundos` of waiting, at once for 0: for locks a
    // program only tries to take.
    std::unique_ptr<Transacao> iniciaTransacaoEsperaMaxima(int segundos);
    // Read-only snapshot (concurrency): every statement sees the database as
    // it was when the transaction started, whatever others commit meanwhile;
    // for readings that must be one consistent picture.
    std::unique_ptr<Transacao> iniciaTransacaoInstantanea();
    // Runs SQL that takes no parameters (DDL, PSQL with its own :variables).
    void executaDireto(const QString &sql, Transacao &t);
    // GEN_ID(name, step); the name must match [A-Z0-9_$]+ (it is spliced).
    qint64 proximoValor(const QString &gerador, Transacao &t, qint64 incremento = 1);

    // Whether the transaction of that number (as the engine numbers them,
    // e.g. the "concurrent transaction" of a conflict) is one of this
    // connection's still open: waiting for it could never end. Asks only
    // this connection's own transactions, no other attachment.
    bool transacaoPropriaAtiva(qint64 numero);

    Firebird::IAttachment *att() const { return m_att; }

private:
    friend class Transacao;
    Conexao() = default;
    std::unique_ptr<Transacao> inicia(int esperaMaxima, bool instantanea = false); // -1: no limit
    void esquece(Transacao *t);
    Firebird::IAttachment *m_att = nullptr;
    QString m_banco;
    std::mutex m_mutexAtivas;
    std::vector<Transacao *> m_ativas; // started here, not yet ended
};

class Transacao {
public:
    ~Transacao(); // rolls back when still active
    Transacao(const Transacao &) = delete;
    Transacao &operator=(const Transacao &) = delete;

    void commit();
    void rollback();
    bool ativa() const { return m_tr != nullptr; }
    Conexao &conexao() const { return *m_con; }
    Firebird::ITransaction *tr() const { return m_tr; }
    // The engine's number of this transaction (asked once); 0 once ended.
    qint64 numero();

private:
    friend class Conexao;
    Transacao(Conexao *c, Firebird::ITransaction *t) : m_con(c), m_tr(t) {}
    void terminou(); // m_tr is gone: no longer one of the connection's open ones
    Conexao *m_con;
    Firebird::ITransaction *m_tr;
    qint64 m_numero = 0;
    bool m_registrada = true;
};

// The engine's own full shutdown of a database file: taken only when no
// attachment exists (none is forced out); from then on every attachment,
// embedded or through a server, is refused until religaBanco. Needs the
// administrator or the owner. Throws Erro when refused.
void desligaBanco(const ParametrosConexao &p);
// Ends a shutdown. A database already online is left as it is.
void religaBanco(const ParametrosConexao &p);
// Switches the engine's forced writes of the database (every page waits for
// the disk when on). Attachments opened before keep the way they write until
// they reopen. Needs the administrator.
void defineEscritaForcada(const ParametrosConexao &p, bool forcada);

// True when the name may be spliced into SQL as a generator name.
bool nomeGeradorValido(const QString &nome);

} // namespace vek::db
