// Writes rows into a database file while other processes do the same.
// Arguments: program folder, database path, writer id, row count.
#include "platform/db/AmbienteFirebird.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 5)
        return 2;
    try {
        vek::db::configuraFirebird(a[1]);
        auto c = vek::db::Conexao::abre({a[2]});
        const int n = a[4].toInt();
        for (int i = 0; i < n; ++i) {
            auto t = c->iniciaTransacao();
            vek::db::Consulta q(*t, "INSERT INTO ESCRITA (ESCRITOR, N) VALUES (:E, :N)");
            q.define("E", a[3]).define("N", i);
            q.executa();
            t->commit();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
