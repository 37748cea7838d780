#pragma once
// Databases of earlier schema versions for the upgrade tests, made from a
// current one by taking away what the later upgrade steps add (the one
// recipe of what each version lacks). Rows written before stay, minus the
// columns taken away; the stored version and the PARAMETROS digest are set
// as that version's program left them.
#include <QString>
#include <QStringList>

namespace vek::db { class Conexao; }

// Versions the recipe knows, oldest first ("1.00.00" ... "1.04.01", with
// "1.03.01" between "1.03.00" and "1.04.00").
const QStringList &versoesAntigas();

// Turns the database behind the connection into one of that version.
void rebaixaVersao(vek::db::Conexao &conexao, const QString &versao);
