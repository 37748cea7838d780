#include "TamanhoJanela.h"
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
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

} // namespace vek::ui
