#pragma once
// The common ground of the data-module tests: a fresh program folder, no real
// dialog, the main data module connected to its database and installed as
// the process's instance, and the one-line fixture rows.
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "core/VEKDatamodulePrincipal.h"
#include "platform/dialogs/Dialogos.h"

struct AmbienteModulos {
    ProgramaTeste programa;
    vek::dialogs::DialogosRoteirizados roteiro;
    TdmPrincipal dm;
    DadosTeste dados{programa};

    AmbienteModulos() { defineDmPrincipal(&dm); }
    // Members of a derived fixture (modules that use dm) go first.
    ~AmbienteModulos() { defineDmPrincipal(nullptr); }
};
