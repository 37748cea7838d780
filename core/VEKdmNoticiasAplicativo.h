#pragma once
// The program's news (TB_MENSAGENS_ONLINE, filled by the updater), newest
// first, for the news window. Read only.
#include "platform/dataset/ConjuntoDados.h"

class TdmPrincipal;

class TdmNoticiasAplicativo {
public:
    // Null: the process's dmPrincipal().
    explicit TdmNoticiasAplicativo(TdmPrincipal *dm = nullptr);
    TdmNoticiasAplicativo(const TdmNoticiasAplicativo &) = delete;
    TdmNoticiasAplicativo &operator=(const TdmNoticiasAplicativo &) = delete;

    vek::dataset::ConjuntoDados cdsNoticiasAplicativo;

private:
    TdmPrincipal &m_dm;
};
