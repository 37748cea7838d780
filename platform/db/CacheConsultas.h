#pragma once
// Prepared statements kept for reuse while a long run of the same statements
// goes on one attachment (a restore: the same few statements for every row).
// While the object lives, a Consulta on that attachment whose SQL text was
// prepared before and is idle takes that statement instead of preparing it
// again, and a finished Consulta leaves its statement here instead of freeing
// it. The statements are freed when the object ends, so no prepared
// statement outlives it to hold the tables against a change of their
// structure. Per thread, like the attachments; no structure changes (DDL) on
// the attachment while it lives.
namespace vek::db {

class Conexao;

class CacheConsultas {
public:
    explicit CacheConsultas(Conexao &conexao);
    ~CacheConsultas();
    CacheConsultas(const CacheConsultas &) = delete;
    CacheConsultas &operator=(const CacheConsultas &) = delete;

private:
    void *m_att;
};

} // namespace vek::db
