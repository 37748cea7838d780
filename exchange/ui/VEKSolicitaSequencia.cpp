/*
 * Plugs the receive flow into the shared window body, with its own focus step on show.
 */
#include "VEKSolicitaSequencia.h"
#include <QLineEdit>
#include <QTimer>

using namespace vek::troca;

TfrmSolicitaSequencia::TfrmSolicitaSequencia(QWidget *parent)
    : TfrmJanelaSequencia(QStringLiteral("..: Solicita Sequência Numérica"), QStringLiteral("lbl2"), 45, parent)
{
    setObjectName(QStringLiteral("frmSolicitaSequencia"));
}

void TfrmSolicitaSequencia::showEvent(QShowEvent *evento)
{
    TfrmJanelaSequencia::showEvent(evento);
    // Runs once control returns to the event loop, after the show handling has finished; the
    // context object cancels it if the window is destroyed first.
    QTimer::singleShot(0, this, [this] { focaSenha(); });
}

Desfecho TfrmSolicitaSequencia::executaFluxo(const QString &senha)
{
    return FluxoRecebeSequencia(*this, dependencias()).executa(senha);
}

bool TfrmSolicitaSequencia::mantemAberta(Desfecho desfecho) const
{
    return desfecho == Desfecho::SemSenha || desfecho == Desfecho::Desistiu;
}
