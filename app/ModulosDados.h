#pragma once
// Every data module of the program, without its windows, created in the
// program's order and installed as the process's instances while this object
// lives: for tools, benchmarks and tests that run the program's work on a
// program folder (VEKOFFLINE_HOME) without starting the program.
#include "ModulosPrograma.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKdmParamentros.h"
#include "core/VEKdmUsuarios.h"

#include <memory>

struct ModulosDados {
    TdmParamentros parametros;
    TdmPrincipal dm;
    std::unique_ptr<TdmUsuarios> usuarios;
    std::unique_ptr<ModulosPrograma> modulos;

    ModulosDados()
    {
        defineDmParamentros(&parametros);
        defineDmPrincipal(&dm);
        usuarios = std::make_unique<TdmUsuarios>(&dm);
        defineDmUsuarios(usuarios.get());
        modulos = std::make_unique<ModulosPrograma>(dm);
    }
    ~ModulosDados()
    {
        modulos.reset();
        defineDmUsuarios(nullptr);
        usuarios.reset();
        defineDmPrincipal(nullptr);
        defineDmParamentros(nullptr);
    }
    ModulosDados(const ModulosDados &) = delete;
    ModulosDados &operator=(const ModulosDados &) = delete;
};
