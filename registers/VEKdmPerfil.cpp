/*
 * Binds the profile list obtained by name from the base class and holds the process-wide instance.
 */
#include "VEKdmPerfil.h"

namespace {
TdmPerfil *g_dmPerfil = nullptr;
}

TdmPerfil::TdmPerfil(TdmPrincipal *dm)
    : TdmTabelaReferencia(QStringLiteral("TdmPerfil"), dm),
      cdsPerfil(conjunto(QStringLiteral("cdsPerfil")))
{
}

TdmPerfil *dmPerfil() { return g_dmPerfil; }
void defineDmPerfil(TdmPerfil *dm) { g_dmPerfil = dm; }
