/*
 * Runs the database upgrade behind a modal-style window that the user cannot dismiss. Showing the
 * window arms a timer; its first tick builds a set of callbacks that feed the labels and bars,
 * then calls ExecutaAtualizacao synchronously on the GUI thread. Closing and rejecting are blocked
 * by m_terminou until that call returns, after which the dialog accepts itself. The outcome is
 * kept in m_sucesso, separate from the dialog result.
 */
#include "VEKProgressoAtualizacao.h"

#include "Espera.h"
#include "core/AtualizacaoBase.h"
#include "core/VEKDatamodulePrincipal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

TfrmProgressoAtualizacao::TfrmProgressoAtualizacao(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmProgressoAtualizacao"));
    setWindowTitle(QStringLiteral("..: Atualização Base de Dados"));
    auto *layout = new QVBoxLayout(this);
    auto *topo = new QHBoxLayout;
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setFixedSize(48, 48);
    logo->setStyleSheet(QStringLiteral("background: #1f4e79; border-radius: 6px;"));
    lblSigla = new QLabel(QStringLiteral("VEKOFFLINE"), this);
    lblSigla->setObjectName(QStringLiteral("lblSigla"));
    QFont grande = lblSigla->font();
    grande.setPointSize(grande.pointSize() + 6);
    grande.setBold(true);
    lblSigla->setFont(grande);
    topo->addWidget(logo);
    topo->addWidget(lblSigla, 1);
    layout->addLayout(topo);

    lblInformacao = new QLabel(this);
    lblInformacao->setObjectName(QStringLiteral("lblInformacao"));
    lblInformacao->setMinimumWidth(360);
    layout->addWidget(lblInformacao);

    auto *contadores = new QHBoxLayout;
    lbl1 = new QLabel(QStringLiteral("Registros Atualizados: "), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lblValorAtual = new QLabel(this);
    lblValorAtual->setObjectName(QStringLiteral("lblValorAtual"));
    lbl4 = new QLabel(QStringLiteral("de"), this);
    lbl4->setObjectName(QStringLiteral("lbl4"));
    lblValorTotal = new QLabel(this);
    lblValorTotal->setObjectName(QStringLiteral("lblValorTotal"));
    for (QLabel *l : {lbl1, lblValorAtual, lbl4, lblValorTotal})
        contadores->addWidget(l);
    contadores->addStretch();
    layout->addLayout(contadores);

    pbAtualizacao = new QProgressBar(this);
    pbAtualizacao->setObjectName(QStringLiteral("pbAtualizacao"));
    pbAtualizacao->setValue(0);
    layout->addWidget(pbAtualizacao);
    pbVersao = new QProgressBar(this);
    pbVersao->setObjectName(QStringLiteral("pbVersao"));
    pbVersao->setRange(0, 100);
    pbVersao->setValue(0);
    layout->addWidget(pbVersao);

    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    tmr1->setInterval(1000);
    connect(tmr1, &QTimer::timeout, this, &TfrmProgressoAtualizacao::tmr1Timer);
    // Handed to the run when the timer fires, so a replacement has to be assigned before then.
    Pausa = vek::ui::pausaProcessandoEventos;
    // The size is fixed while the record bar still counts in the layout. Hiding the bar first
    // would leave no room for it when the run shows it.
    setFixedSize(sizeHint());
    pbAtualizacao->setVisible(false); // only while records are counted
}

void TfrmProgressoAtualizacao::DefineAtrasoInicio(int ms) { tmr1->setInterval(ms); }

void TfrmProgressoAtualizacao::showEvent(QShowEvent *evento)
{
    for (QLabel *l : {lblValorAtual, lblValorTotal, lblInformacao})
        l->clear();
    lbl1->setVisible(false);
    lbl4->setVisible(false);
    // The run starts from the timer and not from here, so the event loop can draw the window
    // before the long call occupies the thread.
    tmr1->start();
    QDialog::showEvent(evento);
}

void TfrmProgressoAtualizacao::closeEvent(QCloseEvent *evento)
{
    // Only the run closes the window.
    if (!m_terminou)
        evento->ignore();
    else
        QDialog::closeEvent(evento);
}

void TfrmProgressoAtualizacao::reject()
{
    if (m_terminou)
        QDialog::reject();
}

void TfrmProgressoAtualizacao::tmr1Timer()
{
    // The timer repeats. Left running, it could fire again while the run processes events and
    // start a second run inside the first.
    tmr1->stop();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    vek::atualizacao::Progresso p;
    p.texto = [this](const QString &t) { lblInformacao->setText(t); };
    p.etapa = [this](int v) { pbVersao->setValue(v); };
    p.contadores = [this](bool visiveis) {
        lbl1->setVisible(visiveis);
        lbl4->setVisible(visiveis);
        lblValorAtual->setText(visiveis ? QStringLiteral("0000000000") : QString());
        lblValorTotal->setText(visiveis ? QStringLiteral("0000000000") : QString());
        pbAtualizacao->setVisible(visiveis);
    };
    p.totalRegistros = [this](int total) {
        // A range of 0 to 0 would turn the bar into Qt's endless busy indicator, so a total of 0
        // becomes the range 0 to 1.
        pbAtualizacao->setRange(0, std::max(total, 1));
        // Padded to ten digits like the initial zeros: 1234 shows as 0000001234.
        lblValorTotal->setText(QString::number(total).rightJustified(10, QLatin1Char('0')));
    };
    p.registro = [this](int atual) {
        pbAtualizacao->setValue(atual);
        lblValorAtual->setText(QString::number(atual).rightJustified(10, QLatin1Char('0')));
    };
    p.pausa = Pausa;
    m_sucesso = vek::atualizacao::ExecutaAtualizacao(*dmPrincipal(), p);
    QApplication::restoreOverrideCursor();
    // Set before accept(), since closeEvent and reject refuse to let the window go while it is
    // false. The dialog is accepted even when the run failed; callers learn the result from
    // Sucesso().
    m_terminou = true;
    accept();
}
