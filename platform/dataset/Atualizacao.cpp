/*
 * Turns the old and new values of a record into INSERT, UPDATE or DELETE commands and runs a list
 * of them as one unit inside the caller's transaction. The monta functions only build text and a
 * value list; executaComandos() binds and executes. The lists of columns, old values and new
 * values run in parallel, so index i means the same column in each. A placeholder's number is the
 * position of its value in `valores`, and both halves depend on that.
 */
#include "Atualizacao.h"
#include "Campo.h"
#include "ConjuntoDados.h"
#include "platform/db/Consulta.h"
#include <QRegularExpression>

namespace vek::dataset {

namespace {

QString param(int i) { return QStringLiteral(":P%1").arg(i); }

// Names cannot be bound as parameters and go straight into the SQL text, so each builder calls
// this before composing anything. The first bad name throws.
void confereNomes(const QString &tabela, const QList<ColunaGravavel> &colunas)
{
    if (!identificadorValido(tabela))
        throw Erro(QStringLiteral("Nome de tabela inválido: \"%1\".").arg(tabela));
    for (const ColunaGravavel &c : colunas) {
        if (!identificadorValido(c.coluna))
            throw Erro(QStringLiteral("Nome de coluna inválido: \"%1\".").arg(c.coluna));
    }
}

// "K1 = :Pn AND K2 = :Pm" on the old key values.
QString condicaoChave(const QList<ColunaGravavel> &colunas, const QList<db::Valor> &antigos, ComandoSql &cmd)
{
    QStringList partes;
    for (int i = 0; i < colunas.size(); ++i) {
        if (!colunas[i].chave)
            continue;
        // "K = NULL" matches no row in SQL, so an empty key is reported here instead of later as a
        // record that was not found.
        if (antigos[i].ehNulo())
            throw Erro(QStringLiteral("A chave \"%1\" do registro está vazia.").arg(colunas[i].coluna));
        // The number is taken before the value is appended, and it continues after any SET values
        // already in `cmd`.
        partes << colunas[i].coluna + QStringLiteral(" = ") + param(int(cmd.valores.size()));
        cmd.valores << antigos[i];
    }
    if (partes.isEmpty())
        throw Erro(QStringLiteral("Nenhuma coluna chave para localizar o registro."));
    return partes.join(QStringLiteral(" AND "));
}

// Null and empty text count as different. Texts that differ only in trailing blanks count as
// equal, because comparaValores() ignores CHAR padding.
bool mudou(const db::Valor &a, const db::Valor &b)
{
    return a.ehNulo() != b.ehNulo() || comparaValores(a, b) != 0;
}

} // namespace

bool identificadorValido(const QString &nome)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    return re.match(nome).hasMatch();
}

ComandoSql montaInsercao(const QString &tabela, const QList<ColunaGravavel> &colunas, const QList<db::Valor> &novos)
{
    confereNomes(tabela, colunas);
    ComandoSql cmd;
    cmd.tipo = ComandoSql::Insercao;
    QStringList nomes, params;
    for (int i = 0; i < colunas.size(); ++i) {
        // A null column is left out of the statement, so the database can apply its default.
        if (novos[i].ehNulo())
            continue;
        nomes << colunas[i].coluna;
        params << param(int(cmd.valores.size()));
        cmd.valores << novos[i];
    }
    // A column list cannot be empty in SQL, so a record with nothing assigned needs this separate
    // form.
    if (nomes.isEmpty())
        cmd.sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(tabela);
    else
        cmd.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(tabela, nomes.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
    return cmd;
}

ComandoSql montaAtualizacao(const QString &tabela, const QList<ColunaGravavel> &colunas,
                            const QList<db::Valor> &antigos, const QList<db::Valor> &novos)
{
    confereNomes(tabela, colunas);
    ComandoSql cmd;
    cmd.tipo = ComandoSql::Atualizacao;
    QStringList sets;
    for (int i = 0; i < colunas.size(); ++i) {
        if (!mudou(antigos[i], novos[i]))
            continue;
        sets << colunas[i].coluna + QStringLiteral(" = ") + param(int(cmd.valores.size()));
        cmd.valores << novos[i];
    }
    // With `sql` still empty, executaComandos() skips the command, and no key is required.
    if (sets.isEmpty())
        return cmd;
    // This must follow the SET loop so the parameters number on. With key ID = 7 and NOME changed
    // to "B", the text is "UPDATE T SET NOME = :P0 WHERE ID = :P1" and `valores` holds "B", 7.
    const QString onde = condicaoChave(colunas, antigos, cmd);
    cmd.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(tabela, sets.join(QStringLiteral(", ")), onde);
    return cmd;
}

ComandoSql montaExclusao(const QString &tabela, const QList<ColunaGravavel> &colunas, const QList<db::Valor> &antigos)
{
    confereNomes(tabela, colunas);
    ComandoSql cmd;
    cmd.tipo = ComandoSql::Exclusao;
    const QString onde = condicaoChave(colunas, antigos, cmd);
    cmd.sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(tabela, onde);
    return cmd;
}

void executaComandos(db::Transacao &t, const QList<ComandoSql> &comandos, int *falhou)
{
    if (falhou)
        *falhou = -1;
    db::Conexao &c = t.conexao();
    // Created before the try block: if this fails there is nothing to roll back to, and `falhou`
    // stays at -1.
    c.executaDireto(QStringLiteral("SAVEPOINT VEK_APLICA"), t);
    try {
        for (int n = 0; n < comandos.size(); ++n) {
            const ComandoSql &cmd = comandos[n];
            // Set before the skip below, so the index refers to the caller's list, including
            // commands with nothing to do.
            if (falhou)
                *falhou = n;
            if (cmd.sql.isEmpty())
                continue;
            db::Consulta q(t, cmd.sql);
            // Parameters are bound by name without the colon: value 0 goes to "P0", written ":P0"
            // in the text.
            for (int i = 0; i < cmd.valores.size(); ++i)
                q.define(QStringLiteral("P%1").arg(i), cmd.valores[i]);
            q.executa();
            // The row count is what detects a record deleted, or given another key, since it was
            // read. Inserts are not checked this way.
            if (cmd.tipo != ComandoSql::Insercao && q.linhasAfetadas() != 1) {
                if (q.linhasAfetadas() == 0)
                    throw Erro(QStringLiteral("Registro não encontrado ou alterado por outro usuário."));
                throw Erro(QStringLiteral("A chave de atualização localizou %1 registros.").arg(q.linhasAfetadas()));
            }
        }
        if (falhou)
            *falhou = -1;
    } catch (...) {
        try {
            // The query `q` has already been destroyed by now. Rolling back to a savepoint leaves
            // it in place, hence the release; work done earlier in the transaction is kept.
            c.executaDireto(QStringLiteral("ROLLBACK TO SAVEPOINT VEK_APLICA"), t);
            c.executaDireto(QStringLiteral("RELEASE SAVEPOINT VEK_APLICA ONLY"), t);
        } catch (...) {
            // the original error says more than a failed rollback to savepoint
        }
        throw;
    }
    c.executaDireto(QStringLiteral("RELEASE SAVEPOINT VEK_APLICA ONLY"), t);
}

} // namespace vek::dataset
