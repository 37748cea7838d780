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

// Where a window about to show goes: no bigger than the available area
// leaves with a title bar above, its frame (title bar included) centred on
// its parent's (on the area without a parent) and kept inside the area, so
// the title bar is always on the screen. Qt's own centring put a window
// bigger than that room at the area's corner, its title bar off-screen.
void posicionaNaTela(QWidget *janela);
// From then on every dialog of the program is placed by posicionaNaTela when
// it shows (once per process; the main window installs it). A window that
// changes its own size while it shows calls posicionaNaTela again then.
void instalaPosicionamentoJanelas();

} // namespace vek::ui
