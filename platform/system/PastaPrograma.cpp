/*
 * Works out the folder anew on each call, caching nothing, and joins paths to it; filePath returns
 * an absolute argument unchanged.
 */
#include "platform/system/PastaPrograma.h"

#include <QCoreApplication>
#include <QDir>

namespace vek::sys {

QString pastaPrograma()
{
    const QString home = qEnvironmentVariable("VEKOFFLINE_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath(); // cleaned: no trailing separator
    return QCoreApplication::applicationDirPath();
}

QString caminhoNaPasta(const QString &relativo)
{
    return QDir(pastaPrograma()).filePath(relativo);
}

} // namespace vek::sys
