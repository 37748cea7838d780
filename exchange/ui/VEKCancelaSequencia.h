#pragma once
// TfrmCancelaSequencia: cancels the free numbers of the current emitter's
// oldest batch at the department, then locally.
#include "JanelaSequencia.h"

class TfrmCancelaSequencia : public TfrmJanelaSequencia {
    Q_OBJECT
public:
    explicit TfrmCancelaSequencia(QWidget *parent = nullptr);

protected:
    vek::troca::Desfecho executaFluxo(const QString &senha) override;
    bool mantemAberta(vek::troca::Desfecho desfecho) const override;
};
