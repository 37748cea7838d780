#pragma once
// The program's standard dialog for a change the database refused while a
// dataset applied its changes (ConjuntoDados::aoErroAplicacao): it names the
// kind of change and the dataset and shows the database's message; the
// user's answer becomes the action. "Abortar" keeps the pending changes (to
// correct and save again; the error then reaches the window), "Cancelar"
// undoes them. The failure is logged either way.
#include "platform/dataset/ConjuntoDados.h"

vek::dataset::AcaoReconciliacao ReconciliaErroAtualizacao(vek::dataset::ConjuntoDados &conjunto,
                                                          const vek::dataset::ErroAplicacao &erro);
