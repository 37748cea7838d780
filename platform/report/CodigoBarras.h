#pragma once
// Interleaved 2 of 5 bar codes (bank collection codes, the invoice control
// code) encoded by Zint and drawn by us: Debian ships Zint's library but not
// its Qt widget, so the modules are read from the encoded symbol and painted
// as rectangles, which keeps them exact on a PDF page or a printer.
//
// Wide bars are three narrow ones wide (3:1). An odd number of digits gets a
// leading zero (the symbology carries digit pairs), as Zint itself does.
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace vek::report {

class CodigoBarrasI25 {
public:
    // Encodes the digits; anything else (or an empty text) leaves the code
    // invalid with the reason in erro().
    explicit CodigoBarrasI25(const QString &digitos);

    bool valido() const { return m_erro.isEmpty(); }
    QString erro() const { return m_erro; }
    // The digits the bars carry (with the leading zero of an odd count).
    QString digitos() const { return m_digitos; }
    // Width in narrow modules, start and stop patterns included, quiet zones
    // not (44 digits: 405).
    int modulos() const { return m_modulos; }
    // Runs of dark modules: (first module, width in modules).
    const QList<QPair<int, int>> &barras() const { return m_barras; }

    // Paints the bars from the left edge of `area` (device units), one
    // narrow module `modulo` device units wide, as tall as the area.
    void desenha(QPainter &pintor, const QRectF &area, double modulo) const;

private:
    QString m_digitos;
    QString m_erro;
    int m_modulos = 0;
    QList<QPair<int, int>> m_barras;
};

} // namespace vek::report
