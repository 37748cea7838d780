#pragma once
// Typing into a box as a user does: what is there is selected and replaced
// key by key. The test keyboard types ASCII only, so a text with other
// characters is inserted whole (as a paste would).
#include <QLineEdit>
#include <QTest>

inline void digitaTexto(QLineEdit *caixa, const QString &texto)
{
    caixa->setFocus();
    caixa->selectAll();
    bool ascii = true;
    for (QChar c : texto)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(caixa, texto);
    else
        caixa->insert(texto);
}
