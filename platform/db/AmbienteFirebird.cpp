#include "AmbienteFirebird.h"
#include "platform/system/SinaisEncerramento.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <ibase.h>
#include <stdexcept>

namespace vek::db {

namespace {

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

bool temConteudo(const QString &caminho, const QByteArray &conteudo)
{
    // Only a regular file is opened: reading a FIFO would wait for a writer.
    const QFileInfo info(caminho);
    if (info.isSymLink() || !info.isFile() || info.size() != conteudo.size())
        return false;
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) && f.readAll() == conteudo;
}

// firebird.conf decides the engine's mode: when it cannot be read the engine
// silently falls back to its defaults (one process per file). Whatever is in
// its place is made our file again.
void garanteConf(const QString &conf, const QByteArray &conteudo)
{
    if (temConteudo(conf, conteudo))
        return;
    const QFileInfo info(conf);
    if (info.isDir() && !info.isSymLink()) {
        // An empty folder is ours to remove; one with files is somebody's.
        if (!QDir().rmdir(conf))
            falha(QStringLiteral("%1 é uma pasta com arquivos; remova-a para que o arquivo seja recriado").arg(conf));
    } else if ((info.isSymLink() || (info.exists() && !info.isFile())) && !QFile::remove(conf)) {
        falha(QStringLiteral("%1 não é um arquivo comum e não pôde ser removido").arg(conf));
    }
    // Written beside and renamed over: another process starting meanwhile
    // never reads half a file.
    QSaveFile w(conf);
    w.setDirectWriteFallback(false);
    if (!w.open(QIODevice::WriteOnly) || w.write(conteudo) != conteudo.size() || !w.commit())
        falha(QStringLiteral("%1 (%2)").arg(conf, w.errorString()));
    // The new file inherits the old one's permissions, which may be none.
    QFile::setPermissions(conf, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (!temConteudo(conf, conteudo))
        falha(QStringLiteral("%1 não pôde ser lido depois de gravado").arg(conf));
}

int recusaSinal(const int motivo, const int, void *)
{
    return motivo == fb_shutrsn_signal ? 1 : 0;
}

} // namespace

QByteArray conteudoFirebirdConf(const OpcoesFirebird &opcoes)
{
    int tempo = opcoes.tempoLimiteConexao;
    if (tempo < 1 || tempo > 3600)
        tempo = OpcoesFirebird::kTempoLimiteConexaoPadrao;
    return QByteArrayLiteral(
               "# Engine settings of this program folder (rewritten at every start).\n"
               "# SuperClassic lets the program, the updater, the tools and a local server\n"
               "# open the same database file together (all with the lock folder beside this file).\n"
               "ServerMode = SuperClassic\n"
               "# No loopback provider: a plain path must never go silently through a server.\n"
               "Providers = Remote,Engine12\n"
               "# Seconds to reach a server before giving up (the INI's TempoLimiteConexao).\n"
               "ConnectionTimeout = ")
        + QByteArray::number(tempo) + '\n';
}

RaizFirebird preparaRaizFirebird(const QString &pastaPrograma, const OpcoesFirebird &opcoes)
{
    RaizFirebird r;
    QDir pasta(pastaPrograma);
    const QString natural = QDir::cleanPath(pasta.absoluteFilePath(QStringLiteral("firebird")));
    r.raiz = natural;
    r.trava = QDir(natural).filePath(QStringLiteral("lock"));
    // The engine reads "$(...)" in its configuration's paths as its own
    // macros, the root's own path included: under a root whose path holds
    // "$(" it finds no character set. Such a program folder keeps its root
    // (the same files) in the user's runtime folder, one per program folder;
    // the lock folder, where its processes meet, stays in the program folder.
    if (natural.contains(QLatin1String("$("))) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (base.isEmpty() || base.contains(QLatin1String("$(")))
            falha(QStringLiteral("%1 (sem pasta de execução do usuário para a configuração)").arg(natural));
        r.raiz = QDir(base).filePath(
            QStringLiteral("vekoffline-firebird-") +
            QString::fromLatin1(
                QCryptographicHash::hash(QFile::encodeName(natural), QCryptographicHash::Sha256).toHex().left(24)));
    }
    if (!QDir().mkpath(QDir(r.raiz).filePath(QStringLiteral("intl"))) || !QDir().mkpath(r.trava))
        falha(r.raiz);

    garanteConf(QDir(r.raiz).filePath(QStringLiteral("firebird.conf")), conteudoFirebirdConf(opcoes));
    const QString intl = QStringLiteral(VEK_FIREBIRD_INTL_DIR);
    for (const char *nome : {"libfbintl.so", "fbintl.conf"}) {
        const QString origem = QDir(intl).filePath(QLatin1String(nome));
        if (QFileInfo::exists(origem))
            copiaSeDiferente(origem, QDir(r.raiz).filePath(QStringLiteral("intl/") + QLatin1String(nome)));
    }
    return r;
}

void recusaDesligamentoPorSinal()
{
    static const bool feito = [] {
        vek::sys::instalaSinaisEncerramento();
        ISC_STATUS_ARRAY status = {};
        if (fb_shutdown_callback(status, recusaSinal, fb_shut_confirmation, nullptr) != 0)
            qWarning("fb_shutdown_callback falhou (%ld)", long(status[1]));
        return true;
    }();
    (void)feito;
}

RaizFirebird configuraFirebird(const QString &pastaPrograma, const OpcoesFirebird &opcoes)
{
    static RaizFirebird emUso;
    if (!emUso.raiz.isEmpty())
        return emUso;
    const RaizFirebird r = preparaRaizFirebird(pastaPrograma, opcoes);
    qputenv("FIREBIRD", QFile::encodeName(r.raiz));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(r.trava));
    recusaDesligamentoPorSinal();
    emUso = r;
    return r;
}

} // namespace vek::db
