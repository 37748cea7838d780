#pragma once
// TfrmPricipaisInstrucoesUso: the about box followed by the main usage
// instructions (sequences, issuing, rural producers, branch transmission).
#include "URXFWSobre.h"

class TfrmPricipaisInstrucoesUso : public TfrmSobre {
    Q_OBJECT
public:
    explicit TfrmPricipaisInstrucoesUso(QWidget *parent = nullptr);
};
