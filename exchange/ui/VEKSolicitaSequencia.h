#pragma once
// TfrmSolicitaSequencia: receives a new batch of invoice numbers for the
// current emitter, installs it for this machine and then ends the program.
#include "JanelaSequencia.h"

class TfrmSolicitaSequencia : public TfrmJanelaSequencia {
    Q_OBJECT
public:
    explicit TfrmSolicitaSequencia(QWidget *parent = nullptr);

protected:
    vek::troca::Desfecho executaFluxo(const QString &senha) override;
    bool mantemAberta(vek::troca::Desfecho desfecho) const override;
    void showEvent(QShowEvent *evento) override;
};
