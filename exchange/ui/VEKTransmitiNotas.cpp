/*
 * Runs a transmission on the GUI thread and shows its progress live. The window owns the
 * TTransmissaoNotas object and gives it callbacks that write to the memo and the bar; the progress
 * callback also pumps the event queue, so the window repaints during a run. Because that lets user
 * events in, m_emAndamento blocks a second start and every attempt to close until the run is over.
 */
#include "VEKTransmitiNotas.h"
#include "core/ui/VEKAncestralLocal.h"
#include "exchange/VEKTransmissaoNotas.h"
#include "log/Log.h"
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

TfrmTransmissaoNota::TfrmTransmissaoNota(QWidget *parent, TdmPrincipal *dm, TdmGeraXMLNotaFiscal *gera,
                                         TdmNotaFiscal *notas, TdmSequenciaNumerica *sequencia)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_transmissao(std::make_unique<TTransmissaoNotas>(dm, gera, notas, sequencia))
{
    setObjectName(QStringLiteral("frmTransmissaoNota"));
    setWindowTitle(QStringLiteral("..: Transmissão Notas"));
    setProperty("HelpContext", 41);

    auto *layout = new QVBoxLayout(this);
    sBtnTransmitir = new QToolButton(this);
    sBtnTransmitir->setObjectName(QStringLiteral("sBtnTransmitir"));
    sBtnTransmitir->setText(QStringLiteral("Transmitir"));
    // Drawn raised: flat, the bold caption read as a title, not a button.
    sBtnTransmitir->setAutoRaise(false);
    sBtnTransmitir->setToolButtonStyle(Qt::ToolButtonTextOnly);
    sBtnTransmitir->setMinimumHeight(32);
    QFont negrito = sBtnTransmitir->font();
    negrito.setBold(true);
    sBtnTransmitir->setFont(negrito);
    layout->addWidget(sBtnTransmitir, 0, Qt::AlignLeft);

    lbl1 = new QLabel(QStringLiteral("O SISTEMA IRÁ TRANSMITIR PARA A URX/QK TODAS AS NOTAS EMITIDAS E AINDA NÃO "
                                     "ENVIADAS DESTE EMITENTE."),
                      this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setAlignment(Qt::AlignCenter);
    lbl1->setWordWrap(true);
    lbl1->setFont(negrito);
    layout->addWidget(lbl1);

    mmoMensagens = new QPlainTextEdit(this);
    mmoMensagens->setObjectName(QStringLiteral("mmoMensagens"));
    mmoMensagens->setReadOnly(true);
    mmoMensagens->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoMensagens->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoMensagens->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(mmoMensagens, 1);

    pbAndamento = new QProgressBar(this);
    pbAndamento->setObjectName(QStringLiteral("pbAndamento"));
    // A range of 0 to 0 would make Qt draw a busy bar, so an idle bar gets a maximum of 1.
    pbAndamento->setRange(0, 1);
    pbAndamento->setValue(0);
    layout->addWidget(pbAndamento);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    btnAjuda = new QPushButton(QStringLiteral("Ajuda"), this);
    btnAjuda->setObjectName(QStringLiteral("btnAjuda"));
    botoes->addWidget(btnFechar);
    botoes->addWidget(btnAjuda);
    layout->addLayout(botoes);

    // The callbacks capture this, which holds because the window owns the object that stores them.
    // They touch widgets directly and so must be called on the GUI thread.
    m_transmissao->DefineObservador({
        .limpa = [this] { mmoMensagens->clear(); },
        .linha = [this](const QString &t) { mmoMensagens->appendPlainText(t); },
        .progresso =
            [this](int maximo, int posicao) {
                // A maximum of 0 turns the bar into a busy indicator, for work of unknown length.
                pbAndamento->setRange(0, maximo);
                pbAndamento->setValue(posicao);
                QCoreApplication::processEvents();
            },
    });

    connect(sBtnTransmitir, &QToolButton::clicked, this, &TfrmTransmissaoNota::sBtnTransmitirClick);
    connect(btnFechar, &QPushButton::clicked, this, &TfrmTransmissaoNota::btnFecharClick);
    connect(btnAjuda, &QPushButton::clicked, this, &TfrmTransmissaoNota::btnAjudaClick);
    resize(820, 440);
}

TfrmTransmissaoNota::~TfrmTransmissaoNota() = default;

void TfrmTransmissaoNota::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Spontaneous show events come from the window system, such as a restore from minimised, and
    // must not reset the bar or remove the folder during a run.
    if (!evento->spontaneous())
        FormShow();
}

void TfrmTransmissaoNota::FormShow()
{
    pbAndamento->setRange(0, 1);
    pbAndamento->setValue(0);
    TTransmissaoNotas::RemovePastaTemp();
}

void TfrmTransmissaoNota::sBtnTransmitirClick()
{
    // The disabled button stops clicks, and this test also stops direct calls while events are
    // pumped.
    if (m_emAndamento)
        return;
    m_emAndamento = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    mmoMensagens->clear();
    sBtnTransmitir->setEnabled(false);
    btnFechar->setEnabled(false);
    // The exception is logged and goes no further, so the lines below still unlock the window and
    // restore the cursor.
    try {
        m_transmissao->Transmite();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{0E5BF34B-34E3-4753-8F75-217FC9C77AF9}", e);
    }
    // A bar that never got a maximum shows as full rather than busy.
    if (pbAndamento->maximum() == 0)
        pbAndamento->setRange(0, 1);
    // Fills the bar however the run ended: a maximum of 40 gives 40, and a busy bar, just reset to
    // 0 to 1, gives 1.
    pbAndamento->setValue(pbAndamento->maximum());
    btnFechar->setEnabled(true);
    sBtnTransmitir->setEnabled(true);
    QApplication::restoreOverrideCursor();
    m_emAndamento = false;
    QCoreApplication::processEvents();
}

// Calls done directly, without the test in reject; the button is disabled during a run.
void TfrmTransmissaoNota::btnFecharClick() { done(QDialog::Rejected); }

void TfrmTransmissaoNota::btnAjudaClick() { TURXfrmAncestralVEK::SolicitaAjuda(); }

void TfrmTransmissaoNota::reject()
{
    // Escape arrives here, not in closeEvent, so both need the test.
    if (!m_emAndamento)
        QDialog::reject();
}

void TfrmTransmissaoNota::closeEvent(QCloseEvent *evento)
{
    // Ignoring the event keeps the window, and the widgets the callbacks write to, in place until
    // the run ends.
    if (m_emAndamento)
        evento->ignore();
    else
        QDialog::closeEvent(evento);
}
