#pragma once
// The reachability check of an address with what a caller needs to tell the
// user why it failed (VerificaURLDisponivel of VEKUtils.h gives only yes/no).
#include <QString>

namespace vek {

struct ResultadoURL {
    bool disponivel = false;      // status 200 or 302
    QString host;                 // the host asked
    QString certificadoRecusado;  // Qt's reasons when the HTTPS certificate was refused (logged)
};

// VerificaURLDisponivel's GET, with its result explained.
ResultadoURL verificaURL(const QString &endereco, bool seguro, int tempoLimiteMs = 30000);

} // namespace vek
