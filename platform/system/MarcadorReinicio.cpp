/*
 * Keeps a small file holding the boot id of the moment it was written and later compares it with
 * the current one: equal means no restart yet. The forms without an id read it from the kernel and
 * pass it to the forms that do the work. Asking whether the marker exists may therefore delete it.
 */
#include "platform/system/MarcadorReinicio.h"

#include "platform/system/ArquivoPrivado.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace vek::sys {

QString MarcadorReinicio::caminho(const QString &pasta)
{
    return QDir(pasta).filePath(nomeArquivo());
}

QString MarcadorReinicio::idBoot()
{
    QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.readAll()).trimmed();
}

bool MarcadorReinicio::existe(const QString &pasta)
{
    return existe(pasta, idBoot());
}

bool MarcadorReinicio::existe(const QString &pasta, const QString &idBootAtual)
{
    QFile f(caminho(pasta));
    if (!f.exists())
        return false;
    if (idBootAtual.trimmed().isEmpty())
        return true;
    QString gravado;
    if (f.open(QIODevice::ReadOnly))
        gravado = QString::fromLatin1(f.read(256)).trimmed();
    f.close();
    if (gravado == idBootAtual.trimmed())
        return true;
    // Written before the last restart: the restart it asked for has happened.
    QFile::remove(caminho(pasta));
    return false;
}

bool MarcadorReinicio::cria(const QString &pasta)
{
    return cria(pasta, idBoot());
}

bool MarcadorReinicio::cria(const QString &pasta, const QString &idBootAtual)
{
    // The name is ours: a link in its place goes (QSaveFile would write to
    // its target).
    if (ehLinkSimbolico(caminho(pasta)) && !QFile::remove(caminho(pasta)))
        return false;
    // The text goes to a temporary file that takes the marker's name only at commit(), which also
    // reports a failed write.
    QSaveFile f(caminho(pasta));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(idBootAtual.trimmed().toLatin1() + '\n');
    return f.commit();
}

bool MarcadorReinicio::remove(const QString &pasta)
{
    const QString c = caminho(pasta);
    QFile::remove(c);
    // The file's absence decides, so removing a marker that never existed succeeds.
    return !QFile::exists(c);
}

} // namespace vek::sys
