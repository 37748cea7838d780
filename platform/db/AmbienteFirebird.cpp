#include "AmbienteFirebird.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace vek::db {

namespace {

const char *kConf =
    "# Engine settings of this program folder.\n"
    "# SuperClassic lets the program, the updater, the tools and a local server\n"
    "# open the same database file together (all with the lock folder beside this file).\n"
    "ServerMode = SuperClassic\n"
    "# No loopback provider: a plain path must never go silently through a server.\n"
    "Providers = Remote,Engine12\n";

void falha(const QString &o)
{
    throw std::runtime_error(QStringLiteral("Não foi possível preparar a configuração do banco de dados: %1").arg(o).toStdString());
}

void copiaSeDiferente(const QString &origem, const QString &destino)
{
    const QFileInfo o(origem), d(destino);
    if (d.exists() && !d.isSymLink() && d.size() == o.size())
        return;
    QFile::remove(destino);
    if (!QFile::copy(origem, destino))
        falha(destino);
}

} // namespace

RaizFirebird preparaRaizFirebird(const QString &pastaPrograma)
{
    RaizFirebird r;
    QDir pasta(pastaPrograma);
    r.raiz = QDir::cleanPath(pasta.absoluteFilePath(QStringLiteral("firebird")));
    r.trava = QDir(r.raiz).filePath(QStringLiteral("lock"));
    if (!QDir().mkpath(QDir(r.raiz).filePath(QStringLiteral("intl"))) || !QDir().mkpath(r.trava))
        falha(r.raiz);

    const QString conf = QDir(r.raiz).filePath(QStringLiteral("firebird.conf"));
    QFile f(conf);
    if (!f.exists() || (f.open(QIODevice::ReadOnly) && f.readAll() != kConf)) {
        f.close();
        QFile w(conf);
        if (!w.open(QIODevice::WriteOnly | QIODevice::Truncate) || w.write(kConf) < 0)
            falha(conf);
    }
    const QString intl = QStringLiteral(VEK_FIREBIRD_INTL_DIR);
    for (const char *nome : {"libfbintl.so", "fbintl.conf"}) {
        const QString origem = QDir(intl).filePath(QLatin1String(nome));
        if (QFileInfo::exists(origem))
            copiaSeDiferente(origem, QDir(r.raiz).filePath(QStringLiteral("intl/") + QLatin1String(nome)));
    }
    return r;
}

RaizFirebird configuraFirebird(const QString &pastaPrograma)
{
    static RaizFirebird emUso;
    if (!emUso.raiz.isEmpty())
        return emUso;
    const RaizFirebird r = preparaRaizFirebird(pastaPrograma);
    qputenv("FIREBIRD", QFile::encodeName(r.raiz));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(r.trava));
    emUso = r;
    return r;
}

} // namespace vek::db
