#include "PreparoTexto.h"
#include <QFontMetrics>
#include <QString>

void preparaTexto(const QFont &fonte)
{
    // Every letter, digit and accent the first windows show: their glyphs
    // are loaded and shaped here once.
    const QString amostra = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 "
                                           "ÁÂÃÀÉÊÍÓÔÕÚÇ áâãàéêíóôõúç .,:;-_!?'\"()/&%$#@*+=");
    QFontMetrics medidas(fonte);
    (void)medidas.horizontalAdvance(amostra);
    (void)medidas.boundingRect(amostra);
}
