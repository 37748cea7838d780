#pragma once
// The help texts (TB_SEMBRIO, kept current by the updater): the rows of one
// help number, which the help window shows.
#include "platform/dataset/ConjuntoDados.h"

class TdmPrincipal;

class TdmSembrio {
public:
    explicit TdmSembrio(TdmPrincipal &dm);
    TdmSembrio(const TdmSembrio &) = delete;
    TdmSembrio &operator=(const TdmSembrio &) = delete;

    // ID_SEMBRIO, CD_CAMPO_APLICATIVO, DS_TITULO_AJUDA, DS_CONTEUDO_AJUDA,
    // DT_ALTERACAO of one help number, oldest row first. Read only.
    vek::dataset::ConjuntoDados cdsSembrio;

    // Reopens cdsSembrio on the rows of the number; database errors reach the
    // caller.
    void CarregaAjuda(int idAjuda);

private:
    TdmPrincipal &m_dm;
};

// The process-wide instance (set by the start-up, nullptr before).
TdmSembrio *dmSembrio();
void defineDmSembrio(TdmSembrio *dm);
