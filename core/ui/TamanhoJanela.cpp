#include "TamanhoJanela.h"
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>

namespace vek::ui {

void ajustaNaTela(QWidget *janela, QSize desejado)
{
    QWidget *pai = janela->parentWidget() ? janela->parentWidget()->window() : nullptr;
    const QScreen *tela = pai && pai->screen() ? pai->screen() : QGuiApplication::primaryScreen();
    if (!tela) {
        janela->resize(desejado);
        return;
    }
    const QRect area = tela->availableGeometry();
    // A dialog is centred on its parent with room for a title bar above it
    // (Qt's own placing): the spare height must hold the bar twice.
    const QSize maximo(area.width() - 2 * 8, area.height() - 2 * kAlturaBarraTitulo);
    // What the content needs wins: a window smaller than its layout's
    // minimum would grow by itself a moment after it opens.
    if (QLayout *l = janela->layout())
        l->activate();
    const QSize tamanho = desejado.boundedTo(maximo)
                              .expandedTo(janela->minimumSize())
                              .expandedTo(janela->minimumSizeHint())
                              .boundedTo(janela->maximumSize());
    janela->resize(tamanho);
    if (!pai) {
        // A window is moved by its frame: the title bar goes in the area too.
        QRect moldura(QPoint(0, 0), tamanho + QSize(0, kAlturaBarraTitulo));
        moldura.moveCenter(area.center());
        moldura.moveTopLeft(QPoint(qMax(moldura.left(), area.left()), qMax(moldura.top(), area.top())));
        janela->move(moldura.topLeft());
    }
}

namespace {

// The room a window may take: the available area less a title bar above it
// and a border on each side.
QSize espacoNaTela(const QRect &area) { return QSize(area.width() - 2 * 8, area.height() - kAlturaBarraTitulo - 8); }

// Places each dialog as it shows (before its own show handling, so Qt's
// centring does not run after it).
class Posicionador : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Show) {
            auto *w = qobject_cast<QDialog *>(objeto);
            // Moved, the window is no longer centred by Qt's own rule; it is
            // placed here again at every showing.
            if (w && w->isWindow() && !static_cast<QShowEvent *>(evento)->spontaneous())
                posicionaNaTela(w);
        }
        return false;
    }
};

} // namespace

void posicionaNaTela(QWidget *janela)
{
    QWidget *pai = janela->parentWidget() ? janela->parentWidget()->window() : nullptr;
    if (pai && !pai->isVisible())
        pai = nullptr;
    const QScreen *tela = pai && pai->screen() ? pai->screen() : janela->screen();
    if (!tela)
        tela = QGuiApplication::primaryScreen();
    if (!tela)
        return;
    const QRect area = tela->availableGeometry();
    // Lists filled while the window shows widen it through layout requests
    // still queued: the window takes that size first, then its place.
    for (int passo = 0; passo < 4; ++passo)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout *l = janela->layout())
        l->activate();
    const QSize tamanho = janela->size().boundedTo(espacoNaTela(area)).expandedTo(janela->minimumSize());
    if (tamanho != janela->size())
        janela->resize(tamanho);
    // Qt places a window by its frame: the title bar goes in the area too.
    QRect moldura(QPoint(0, 0), janela->size() + QSize(0, kAlturaBarraTitulo));
    moldura.moveCenter(pai ? pai->frameGeometry().center() : area.center());
    moldura.moveLeft(qMax(area.left(), qMin(moldura.left(), area.right() + 1 - moldura.width())));
    moldura.moveTop(qMax(area.top(), qMin(moldura.top(), area.bottom() + 1 - moldura.height())));
    janela->move(moldura.topLeft());
}

void instalaPosicionamentoJanelas()
{
    auto *app = QCoreApplication::instance();
    if (!app || app->findChild<QObject *>(QStringLiteral("posicionadorJanelas"), Qt::FindDirectChildrenOnly))
        return;
    auto *p = new Posicionador(app);
    p->setObjectName(QStringLiteral("posicionadorJanelas"));
    app->installEventFilter(p);
}

} // namespace vek::ui
