#pragma once
// The SQL that applies a dataset's pending changes to its table, "where key":
// an UPDATE sets only the columns that changed and finds the row by its old
// key, an INSERT writes the assigned columns (so defaults and triggers fill
// the rest), a DELETE finds the row by its old key. Values are bound as
// :P0, :P1...; table and column names are checked before they are spliced.
#include "platform/db/Conexao.h"
#include "platform/db/Valor.h"
#include <QList>
#include <QString>

namespace vek::dataset {

struct ColunaGravavel {
    QString coluna;
    bool chave = false;
};

struct ComandoSql {
    enum Tipo { Insercao, Atualizacao, Exclusao } tipo = Insercao;
    QString sql; // empty: nothing to do (an UPDATE with no changed column)
    QList<db::Valor> valores;
};

// Upper-case SQL identifier: [A-Z][A-Z0-9_$]*.
bool identificadorValido(const QString &nome);

ComandoSql montaInsercao(const QString &tabela, const QList<ColunaGravavel> &colunas,
                         const QList<db::Valor> &novos);
ComandoSql montaAtualizacao(const QString &tabela, const QList<ColunaGravavel> &colunas,
                            const QList<db::Valor> &antigos, const QList<db::Valor> &novos);
ComandoSql montaExclusao(const QString &tabela, const QList<ColunaGravavel> &colunas,
                         const QList<db::Valor> &antigos);

// Runs the commands in order under a savepoint of `t`: all of them take
// effect or, on the first error, none (the error passes on). An UPDATE or
// DELETE that reaches no row, or more than one, is an error. `falhou`, when
// given, receives the index of the command that failed (-1 before any).
void executaComandos(db::Transacao &t, const QList<ComandoSql> &comandos, int *falhou = nullptr);

} // namespace vek::dataset
