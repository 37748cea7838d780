#pragma once
// Runs an SQL script of the kind isql reads: statements end in the current
// terminator (SET TERM changes it), comments and literals are respected,
// DDL commits at once so later statements see the new objects, and COMMIT
// commits the data statements before it.
#include <QString>
#include <QStringList>

namespace vek::db {

class Conexao;

QStringList divideScript(const QString &script);
void executaScript(Conexao &conexao, const QString &script);

} // namespace vek::db
