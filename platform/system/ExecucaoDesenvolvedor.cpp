/*
 * Searches the kernel's status text of this process for a tracer's id and joins the result with a
 * compile-time switch into one answer.
 */
#include "platform/system/ExecucaoDesenvolvedor.h"

#include <QFile>
#include <QStringList>

namespace vek::sys {

qint64 tracerPid(const QString &status)
{
    const QStringList linhas = status.split(QLatin1Char('\n'));
    for (const QString &linha : linhas) {
        if (!linha.startsWith(QLatin1String("TracerPid:")))
            continue;
        bool ok = false;
        // Skips the ten characters of the label: "TracerPid:\t4321" gives 4321. The kernel writes
        // 0 when nothing traces the process.
        const qint64 pid = linha.mid(10).trimmed().toLongLong(&ok);
        return ok && pid > 0 ? pid : 0;
    }
    return 0;
}

bool sobDepurador()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return tracerPid(QString::fromLatin1(f.readAll())) != 0;
}

bool compilacaoDesenvolvedor()
{
#ifdef VEK_DEVELOPER_BUILD
    return true;
#else
    return false;
#endif
}

bool execucaoDesenvolvedor()
{
    // Only a developer build may treat a traced process as a developer's.
    return compilacaoDesenvolvedor() && sobDepurador();
}

} // namespace vek::sys
