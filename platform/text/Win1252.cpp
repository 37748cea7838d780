/*
 * Converts between Qt's UTF-16 text and Windows-1252 bytes with one table for 0x80-0x9F and plain
 * value copies for the rest. Encoding walks the text by code point and writes one byte for each,
 * so the size count and the writer must pair surrogates the same way. Decoding maps one byte to
 * one UTF-16 unit and cannot fail.
 */
#include "platform/text/Win1252.h"

#include <QList>

#include <array>

namespace vek::text {

namespace {

// Bytes 0x80-0x9F. The five bytes the code page leaves undefined map to the
// C1 control of the same value, so any byte sequence survives a round trip.
constexpr std::array<char16_t, 32> kAlto = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

char byteDe(char32_t c)
{
    // Code points 0x80-0x9F are left to the table: U+0081 finds its own entry, but U+0080 has none
    // and becomes '?'.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < kAlto.size(); ++i) {
        if (kAlto[i] == c)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

} // namespace

qsizetype escreveWin1252(const QString &texto, char *destino)
{
    qsizetype n = 0;
    const auto *p = reinterpret_cast<const char16_t *>(texto.utf16());
    const qsizetype tamanho = texto.size();
    for (qsizetype i = 0; i < tamanho; ++i) {
        const char16_t u = p[i];
        if (u < 0x80) {
            destino[n++] = char(u);
            continue;
        }
        // By code point, so a character outside the BMP gives one '?', not two.
        char32_t c = u;
        // A lone surrogate becomes U+FFFD, which is not in the table and so ends as '?'.
        if (QChar::isHighSurrogate(u) && i + 1 < tamanho && QChar::isLowSurrogate(p[i + 1]))
            c = QChar::surrogateToUcs4(u, p[++i]);
        else if (QChar::isSurrogate(u))
            c = 0xFFFD;
        destino[n++] = byteDe(c);
    }
    return n;
}

qsizetype tamanhoWin1252(const QString &texto)
{
    const auto *p = reinterpret_cast<const char16_t *>(texto.utf16());
    const qsizetype tamanho = texto.size();
    qsizetype n = tamanho;
    // The second step over a pair keeps its low half from being looked at again.
    for (qsizetype i = 0; i + 1 < tamanho; ++i)
        if (QChar::isHighSurrogate(p[i]) && QChar::isLowSurrogate(p[i + 1])) {
            --n;
            ++i;
        }
    return n;
}

QByteArray paraWin1252(const QString &texto)
{
    // One byte per UTF-16 unit is the upper bound; a letter followed by a surrogate pair reserves
    // three bytes and keeps two.
    QByteArray saida(texto.size(), Qt::Uninitialized);
    saida.truncate(escreveWin1252(texto, saida.data()));
    return saida;
}

QString deWin1252(const char *dados, qsizetype tamanho)
{
    QString saida(tamanho, Qt::Uninitialized);
    QChar *destino = saida.data();
    for (qsizetype i = 0; i < tamanho; ++i) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
        // miss the table range.
        const auto b = static_cast<unsigned char>(dados[i]);
        destino[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kAlto[b - 0x80]) : QChar(b);
    }
    return saida;
}

QString deWin1252(const QByteArray &bytes)
{
    return deWin1252(bytes.constData(), bytes.size());
}

} // namespace vek::text
