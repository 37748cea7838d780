#pragma once
// The limits of XML that comes from outside: the sequence service's answers
// and the exchange files the transmitter writes back. Real ones are under ten
// levels deep and well under a megabyte; these limits stand far above that.
// Beyond them a document is refused at once, before it is read whole or
// parsed deeply (the DOM parser's time grows with the square of the depth,
// and a tree that deep would also overflow the stack when freed).
//
// Header only: the SOAP layer is also compiled into the web-service
// libraries, which link none of the project's static libraries.
#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

namespace vek::xml {

inline constexpr int kMaximoNiveis = 100;
inline constexpr qint64 kMaximoBytes = 16 * 1024 * 1024;

// "passa de 16 MB", for the messages.
inline QString textoLimiteBytes()
{
    return QStringLiteral("passa de %1 MB").arg(kMaximoBytes / (1024 * 1024));
}

namespace detalhe {

inline QString foraDosLimites(QXmlStreamReader &r)
{
    int nivel = 0;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++nivel > kMaximoNiveis)
                return QStringLiteral("aninha mais de %1 níveis de elementos (linha %2, coluna %3)")
                    .arg(kMaximoNiveis)
                    .arg(r.lineNumber())
                    .arg(r.columnNumber());
            break;
        case QXmlStreamReader::EndElement:
            --nivel;
            break;
        default:
            break; // a malformed document is the parser's to report
        }
    }
    return {};
}

} // namespace detalhe

// Empty when the document is within the limits; otherwise why not, as the
// end of a sentence ("passa de 16 MB", "aninha mais de 100 níveis …"). The
// reading stops at the first element beyond the depth.
inline QString foraDosLimites(const QByteArray &bytes)
{
    if (bytes.size() > kMaximoBytes)
        return textoLimiteBytes();
    QXmlStreamReader r(bytes);
    return detalhe::foraDosLimites(r);
}

inline QString foraDosLimites(const QString &texto)
{
    if (texto.size() > kMaximoBytes)
        return textoLimiteBytes();
    QXmlStreamReader r(texto);
    return detalhe::foraDosLimites(r);
}

} // namespace vek::xml
