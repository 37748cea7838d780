/*
 * Plugs the cancel flow into the shared window body; each run builds its own flow object, which
 * reports back through this window, and only a missing password keeps the window open.
 */
#include "VEKCancelaSequencia.h"

using namespace vek::troca;

TfrmCancelaSequencia::TfrmCancelaSequencia(QWidget *parent)
    : TfrmJanelaSequencia(QStringLiteral("..: Cancela Sequência Numérica"), QStringLiteral("lblSenha"), 46, parent)
{
    setObjectName(QStringLiteral("frmCancelaSequencia"));
}

Desfecho TfrmCancelaSequencia::executaFluxo(const QString &senha)
{
    return FluxoCancelaSequencia(*this, dependencias()).executa(senha);
}

bool TfrmCancelaSequencia::mantemAberta(Desfecho desfecho) const { return desfecho == Desfecho::SemSenha; }
