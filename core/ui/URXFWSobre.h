#pragma once
// The framework's about box: system abbreviation, name and version.
#include <QDialog>

class QLabel;

class TfrmSobre : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSobre(QWidget *parent = nullptr);

protected:
    // The labels are filled on every show, from the log component.
    void showEvent(QShowEvent *evento) override;

    QLabel *lbSigla;
    QLabel *lbNomeSistema;
    QLabel *lblVersao;
};
