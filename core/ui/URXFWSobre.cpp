/*
 * Shows a small box with a banner and three centred labels for the system's abbreviation, name and
 * version. The constructor builds the layout and leaves those labels empty; showEvent fills them
 * from TURXUtils each time, so a box that is kept and shown again has current values.
 */
#include "URXFWSobre.h"
#include "core/URXFWUtils.h"
#include <QLabel>
#include <QVBoxLayout>

TfrmSobre::TfrmSobre(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("frmSobre"));
    setWindowTitle(QStringLiteral("..: Sobre"));
    // The class selector limits the white background to the dialog itself, so it does not reach
    // the labels and the banner keeps its own blue.
    setStyleSheet(QStringLiteral("TfrmSobre { background: white; }"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *layout = new QVBoxLayout(this);
    auto *banner = new QLabel(QStringLiteral("Nota Fiscal Tessira"), this);
    banner->setObjectName(QStringLiteral("imgBanner"));
    banner->setAlignment(Qt::AlignCenter);
    banner->setStyleSheet(QStringLiteral("background: #1f4e79; color: white; padding: 12px; font-weight: bold;"));
    layout->addWidget(banner);

    lbSigla = new QLabel(this);
    lbSigla->setObjectName(QStringLiteral("lbSigla"));
    QFont grande = lbSigla->font();
    // Relative to the default font, so a 9-point default gives 18 points.
    grande.setPointSize(grande.pointSize() * 2);
    grande.setBold(true);
    lbSigla->setFont(grande);
    lbNomeSistema = new QLabel(this);
    lbNomeSistema->setObjectName(QStringLiteral("lbNomeSistema"));
    lblVersao = new QLabel(this);
    lblVersao->setObjectName(QStringLiteral("lblVersao"));
    QFont negrito = lblVersao->font();
    negrito.setBold(true);
    lblVersao->setFont(negrito);
    lblVersao->setStyleSheet(QStringLiteral("color: red;"));
    for (QLabel *l : {lbSigla, lbNomeSistema, lblVersao}) {
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    resize(360, 220);
}

void TfrmSobre::showEvent(QShowEvent *evento)
{
    // The texts are set before the base class handles the event, so they are in place when QDialog
    // does its own work for showing.
    lbSigla->setText(TURXUtils::RetornaSiglaSistema());
    lbNomeSistema->setText(TURXUtils::RetornaNomeSistema());
    lblVersao->setText(QStringLiteral("Versão: ") + TURXUtils::RetornaVersao());
    QDialog::showEvent(evento);
}
