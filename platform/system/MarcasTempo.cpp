#include "MarcasTempo.h"

#include <QFile>

#include <chrono>

namespace vek::sys {

void marcaTempo(const char *nome)
{
    static const QString arquivo = qEnvironmentVariable("VEK_BENCH_MARCAS");
    if (arquivo.isEmpty())
        return;
    // The monotonic clock, the same for every process of this machine.
    const qint64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
    QFile f(arquivo);
    if (f.open(QIODevice::Append | QIODevice::Text))
        f.write(QByteArray(nome) + ' ' + QByteArray::number(ns) + '\n');
}

} // namespace vek::sys
