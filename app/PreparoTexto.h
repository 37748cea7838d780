#pragma once
#include <QFont>

// The first window with text pays for setting up the fonts: the font
// configuration and its cache, the font file, the shaping of the first
// texts (some 8 to 10 ms of a start, most of it the font configuration's own
// start). The start does that work on the GUI thread (Qt keeps its font
// engines per thread) while the engine attaches the database on another;
// the login window is then built on fonts already set up.
void preparaTexto(const QFont &fonte);
