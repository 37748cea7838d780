/*
 * Translates a declared mask into Qt's syntax once, in the constructor, and later turns the text
 * on screen into the value to store. Both halves share m_literais, which has one entry per shown
 * position, so anything added to m_qt that takes up a position needs an entry there too.
 */
#include "Mascara.h"

namespace vek::dataset {

namespace {

// Characters with a meaning in Qt's input masks; as literals they need "\".
bool especialQt(QChar c)
{
    return QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}").contains(c);
}

QChar traduz(QChar c)
{
    switch (c.unicode()) {
    case u'0': return u'9';
    case u'9': return u'0';
    case u'#': return u'#';
    case u'L': return u'A';
    case u'l': return u'a';
    case u'A': return u'N';
    case u'a': return u'n';
    case u'C': return u'X';
    case u'c': return u'x';
    default: return QChar();
    }
}

} // namespace

Mascara::Mascara(const QString &mascara)
{
    if (mascara.isEmpty())
        return;
    // Split "mask;keep;blank", a "\;" staying in the mask.
    QString parte;
    QStringList partes;
    for (int i = 0; i < mascara.size(); ++i) {
        const QChar c = mascara[i];
        // The backslash is kept with its character, as the second pass still has to see the
        // escape.
        if (c == u'\\' && i + 1 < mascara.size()) {
            parte += c;
            parte += mascara[++i];
        } else if (c == u';') {
            partes << parte;
            parte.clear();
        } else {
            parte += c;
        }
    }
    partes << parte;
    const QString corpo = partes.value(0);
    if (partes.size() > 1)
        m_gravaLiterais = partes[1].trimmed() != u"0";
    if (partes.size() > 2 && !partes[2].isEmpty())
        m_branco = partes[2].at(0);

    // "00/00;0;_" becomes "99/99;_", with m_literais holding null, null, "/", null, null.
    for (int i = 0; i < corpo.size(); ++i) {
        const QChar c = corpo[i];
        if (c == u'!')
            continue;
        if (c == u'<' && i + 1 < corpo.size() && corpo[i + 1] == u'>') {
            m_qt += u'!';
            ++i;
            continue;
        }
        // Case marks take up no shown position, so they get no entry in m_literais.
        if (c == u'>' || c == u'<') {
            m_qt += c;
            continue;
        }
        QChar literal;
        if (c == u'\\' && i + 1 < corpo.size())
            literal = corpo[++i];
        else if (c == u'_')
            literal = u' ';
        else if (const QChar q = traduz(c); !q.isNull()) {
            m_qt += q;
            m_literais << QChar();
            continue;
        } else
            literal = c;
        if (especialQt(literal))
            m_qt += u'\\';
        m_qt += literal;
        m_literais << literal;
    }
    // An empty body stays empty, without the blank's suffix, so that vazia() holds.
    if (!m_qt.isEmpty())
        m_qt += u';' + QString(m_branco);
}

QString Mascara::valorDoTexto(const QString &exibido) const
{
    if (vazia())
        return exibido;
    QString valor;
    bool digitou = false;
    for (int i = 0; i < m_literais.size() && i < exibido.size(); ++i) {
        const QChar c = exibido[i];
        if (m_literais[i].isNull()) {
            // With blank "_", "12/05" gives "12/05" when literals are kept and "1205" when not.
            if (c != m_branco) {
                valor += c;
                digitou = true;
            }
        } else if (m_gravaLiterais) {
            valor += c;
        }
    }
    // Literals alone are no input: an untouched "__/__" gives an empty value, not "/".
    return digitou ? valor : QString();
}

} // namespace vek::dataset
