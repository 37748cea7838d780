#include "FusoHorario.h"

#include <QFileInfo>
#include <QtGlobal>

#include <ctime>

namespace vek::sys {

void leFusoHorarioUmaVez()
{
    // A zone the user or the system chose stays as it is.
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

} // namespace vek::sys
