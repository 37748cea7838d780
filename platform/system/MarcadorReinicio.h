#pragma once
// The restart marker: after a backup is restored the program refuses to start
// until the computer has restarted. The marker is the file
// "REINICIAR_SISTEMA_VEK" in the folder the caller names (the program folder),
// holding the kernel's boot id; a marker written in an earlier boot is stale.
#include <QString>

namespace vek::sys {

class MarcadorReinicio {
public:
    static QString nomeArquivo() { return QStringLiteral("REINICIAR_SISTEMA_VEK"); }

    // The current boot id (/proc/sys/kernel/random/boot_id), empty when it
    // cannot be read.
    static QString idBoot();

    // True when the marker exists and was written in this boot. A marker of
    // an earlier boot is removed and gives false. When the current boot id is
    // unknown a marker counts as present (a restart cannot be seen).
    static bool existe(const QString &pasta);
    static bool existe(const QString &pasta, const QString &idBootAtual);

    // Writes the marker with the current boot id; false when it cannot be written.
    static bool cria(const QString &pasta);
    static bool cria(const QString &pasta, const QString &idBootAtual);

    // Removes the marker; true when it is gone afterwards.
    static bool remove(const QString &pasta);

    static QString caminho(const QString &pasta);
};

} // namespace vek::sys
