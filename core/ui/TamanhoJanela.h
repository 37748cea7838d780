#pragma once
// Window sizes that fit the screen: the smallest one the program is used on
// is 1366×768, and a window manager's title bar and panels take their part.
#include <QSize>

class QWidget;

namespace vek::ui {

// What a title bar may take above a window.
constexpr int kAlturaBarraTitulo = 40;

// Resizes `janela` to `desejado`, or less where the screen's available area
// (with a title bar above and room for it to stay inside when the window is
// centred) does not hold it. A window without a parent is also centred on
// that area, its title bar inside.
void ajustaNaTela(QWidget *janela, QSize desejado);

} // namespace vek::ui
