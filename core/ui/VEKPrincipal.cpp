#include "VEKPrincipal.h"
#include "core/VEKDatamodulePrincipal.h"
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmPrincipalVEK::TfrmPrincipalVEK(TdmPrincipal &dm, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmPrincipalVEK"));
    setWindowTitle(dm.ConfigApp().RetornaCaptionFormPrincipal());
    resize(1024, 700);

    auto *centro = new QWidget(this);
    auto *layout = new QVBoxLayout(centro);
    auto *titulo = new QLabel(QStringLiteral("Nota Fiscal Tessira"), centro);
    titulo->setAlignment(Qt::AlignCenter);
    QFont f = titulo->font();
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    titulo->setFont(f);
    layout->addWidget(titulo);
    setCentralWidget(centro);

    m_lblBanco = new QLabel(QStringLiteral("Banco: %1").arg(dm.ParametroBanco()), this);
    m_lblBanco->setObjectName(QStringLiteral("lblBanco"));
    m_lblMaquina = new QLabel(
        QStringLiteral("Máquina: %1").arg(dm.DadosConexao() ? dm.DadosConexao()->GetIPMaquina() : QString()), this);
    m_lblMaquina->setObjectName(QStringLiteral("lblMaquina"));
    statusBar()->addWidget(m_lblBanco, 1);
    statusBar()->addPermanentWidget(m_lblMaquina);

    // There is no login window yet: every start is accepted.
    m_loginAceito = true;
}

void TfrmPrincipalVEK::trazParaFrente()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
