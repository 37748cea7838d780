/*
 * Builds a database from SQL scripts embedded in the program, the schema before the data, and
 * reads such embedded texts for other callers.
 */
#include "BancoNovo.h"
#include "platform/db/Conexao.h"
#include "platform/db/Script.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

// Q_INIT_RESOURCE declares a global function, so it cannot be used inside a namespace.
static void iniciaRecursos() { Q_INIT_RESOURCE(recursos); }

namespace vek::recursos {

QString leRecurso(const QString &nome)
{
    iniciaRecursos();
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("recurso ausente: " + nome).toStdString());
    return QString::fromUtf8(f.readAll());
}

void criaBanco(const QString &caminho)
{
    iniciaRecursos();
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    try {
        auto c = vek::db::Conexao::cria({caminho});
        vek::db::executaScript(*c, leRecurso(QStringLiteral(":/db/schema.sql")));
        vek::db::executaScript(*c, leRecurso(QStringLiteral(":/db/dados.sql")));
        vek::db::executaScript(*c, leRecurso(QStringLiteral(":/db/servicos.sql")));
    } catch (...) {
        // The connection is local to the try block, so unwinding has already released it when the
        // partial file is removed.
        QFile::remove(caminho);
        throw;
    }
}

} // namespace vek::recursos
