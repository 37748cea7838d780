#include "Localidade.h"
#include <QLocale>

void configuraLocalidade()
{
    // Widgets (date edits, spin boxes, validators) follow the default locale.
    // The C library's LC_NUMERIC stays "C" so text-to-number conversions of
    // files and SQL never depend on it.
    QLocale br(QLocale::Portuguese, QLocale::Brazil);
    br.setNumberOptions(QLocale::DefaultNumberOptions);
    QLocale::setDefault(br);
}
