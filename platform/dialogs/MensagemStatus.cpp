/*
 * Shows one borderless status window while long work runs and pairs it with the wait cursor.
 * mostraMensagemStatus creates the window at the first text, passes later texts to the same one
 * through MostraTexto, and at an empty text deletes it and puts the cursor back. Callers must
 * therefore end with an empty text.
 */
#include "MensagemStatus.h"
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Turns null by itself when the window is destroyed elsewhere, so instancia() does not return a
// dangling pointer.
QPointer<TfrmURXMensagem> g_popup;
// Qt stacks override cursors; this flag keeps one push matched with one restore.
bool g_cursorEspera = false;

} // namespace

TfrmURXMensagem::TfrmURXMensagem(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      m_pnlMostraStatus(new QLabel(this)),
      m_timerAtualizaMensagem(new QTimer(this))
{
    setObjectName(QStringLiteral("frmURXMensagem"));
    m_pnlMostraStatus->setObjectName(QStringLiteral("pnlMostraStatus"));
    QFont fonte(QStringLiteral("Verdana"), 8);
    fonte.setBold(true);
    m_pnlMostraStatus->setFont(fonte);
    m_pnlMostraStatus->setAlignment(Qt::AlignCenter);
    m_pnlMostraStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pnlMostraStatus->setLineWidth(2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pnlMostraStatus);

    m_timerAtualizaMensagem->setObjectName(QStringLiteral("TimerAtualizaMensagem"));
    m_timerAtualizaMensagem->setInterval(2000);
    // Repaints every 2 seconds once a text is shown, provided the event loop gets to run.
    connect(m_timerAtualizaMensagem, &QTimer::timeout, this, [this] { repaint(); });
}

void TfrmURXMensagem::MostraTexto(const QString &texto)
{
    m_pnlMostraStatus->setText(texto);
    // A text 80 pixels wide gives 160, raised to 200; one of 150 gives 300.
    const int largura = std::max(kLarguraMinima, 2 * QFontMetrics(font()).horizontalAdvance(texto));
    resize(largura, kAltura);
    if (const QScreen *tela = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(tela->geometry().center());
        move(r.topLeft());
    }
    show();
    m_timerAtualizaMensagem->start();
    // Paints now instead of queueing, since the caller may block the event loop right after.
    repaint();
}

QString TfrmURXMensagem::Texto() const { return m_pnlMostraStatus->text(); }

TfrmURXMensagem *TfrmURXMensagem::instancia() { return g_popup.data(); }

namespace vek::dialogs {

void mostraMensagemStatus(const QString &texto)
{
    if (texto.isEmpty()) {
        delete g_popup.data();
        g_popup = nullptr;
        if (g_cursorEspera) {
            QApplication::restoreOverrideCursor();
            g_cursorEspera = false;
        }
        return;
    }
    if (!g_popup) {
        g_popup = new TfrmURXMensagem;
        // The application owns the popup: it goes when the event loop ends.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_popup, &QObject::deleteLater);
        // The flag can still be set if the window went away by another route; a second push would
        // then outlive the single restore.
        if (!g_cursorEspera) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            g_cursorEspera = true;
        }
    }
    g_popup->MostraTexto(texto);
}

} // namespace vek::dialogs
