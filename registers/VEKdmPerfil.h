#pragma once
// User profiles offered by the users window (the built-in profile 0 is
// left out).
// A read-only list; its SQL and fields are in VEKdmTabelaReferencia.cpp.
#include "VEKdmTabelaReferencia.h"

class TdmPerfil : public TdmTabelaReferencia {
public:
    explicit TdmPerfil(TdmPrincipal *dm = nullptr);

    // COD_PERFIL, DESC_PERFIL, PRIVILEGIADO
    vek::dataset::ConjuntoDados &cdsPerfil;
};

// The process-wide instance (set by the start-up, nullptr before).
TdmPerfil *dmPerfil();
void defineDmPerfil(TdmPerfil *dm);
