#pragma once
// Edit masks as the register declarations write them, "mask;keep;blank":
//   mask  0 digit required, 9 digit optional, # digit or sign optional,
//         L letter required, l letter optional, A letter or digit required,
//         a letter or digit optional, C any character required, c optional,
//         > upper case from here, < lower case, <> case as typed,
//         \x the literal x, _ a blank, ! ignored; anything else is literal.
//   keep  "0": the literals are not stored with the value; otherwise they are.
//   blank the character shown in empty positions (default "_").
// Qt's input masks use other letters (its 9 is required, 0 optional), so a
// mask is translated before a line edit gets it.
#include <QList>
#include <QString>

namespace vek::dataset {

class Mascara {
public:
    Mascara() = default;
    explicit Mascara(const QString &mascara);

    bool vazia() const { return m_qt.isEmpty(); }
    const QString &mascaraQt() const { return m_qt; } // for QLineEdit::setInputMask
    bool gravaLiterais() const { return m_gravaLiterais; }
    QChar branco() const { return m_branco; }
    // The stored value of the text a masked line edit shows (displayText):
    // the typed characters, with the literals when the mask keeps them;
    // empty when nothing was typed.
    QString valorDoTexto(const QString &exibido) const;

private:
    QString m_qt;
    bool m_gravaLiterais = true;
    QChar m_branco = u'_';
    QList<QChar> m_literais; // per shown position: the literal, or a null QChar for an input position
};

} // namespace vek::dataset
