#pragma once
// Integer text as the service's answers and the windows hand it over; a text
// that is not an integer is refused like a failed conversion.
#include <QString>
#include <stdexcept>

namespace vek::notas {

inline int leInteiro(const QString &texto)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' is not a valid integer value").arg(texto).toStdString());
    return v;
}

} // namespace vek::notas
