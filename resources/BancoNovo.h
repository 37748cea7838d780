#pragma once
// A new database from the schema and reference data shipped with the program.
#include <QString>

namespace vek::recursos {

// Creates the database file (its folder too) and fills it. Throws
// vek::db::Erro or std::runtime_error; a failed creation leaves no file.
void criaBanco(const QString &caminho);

// A text shipped with the program (":/db/schema.sql", ":/db/servicos.sql",
// ":/db/municipios_atualizacao.txt"...). Throws std::runtime_error when absent.
QString leRecurso(const QString &nome);

} // namespace vek::recursos
