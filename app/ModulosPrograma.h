#pragma once
// The data modules of the registers and invoices, created after the main
// window in the program's order and reachable through their process-wide
// accessors while this object lives.
#include <memory>

class TdmPrincipal;

class ModulosPrograma {
public:
    // Throws LigacoesIncompletas (after freeing what it made) when one of
    // the areas' connections is empty.
    explicit ModulosPrograma(TdmPrincipal &dm);
    ~ModulosPrograma(); // clears the accessors, then frees in reverse order
    ModulosPrograma(const ModulosPrograma &) = delete;
    ModulosPrograma &operator=(const ModulosPrograma &) = delete;

private:
    void desliga();
    struct Modulos;
    std::unique_ptr<Modulos> m;
};
