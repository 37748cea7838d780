#pragma once
// Drawing one printed page in millimetres from its top-left corner, on any
// paint device (printer, PDF writer, print preview). Fonts are given in
// points and measured on the device itself, so what is laid out here is what
// comes out.
//
// Text never spills out of its rectangle: a line that is too long is drawn
// in a smaller font (down to the font's minimum) and, past that, cut with an
// ellipsis (numbers are never cut: they shrink until they fit); wrapped text
// shrinks until it fits its height.
//
//   Pagina p(pintor, QSizeF(210, 297));
//   p.caixa(QRectF(8, 40, 120, 7), "04 NATUREZA DA OPERAÇÃO", natureza);
//   p.texto(QRectF(8, 50, 40, 4), "R$ 1.234,56", Fonte{8}, Qt::AlignRight | Qt::AlignVCenter);
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace vek::report {

class CodigoBarrasI25;

struct Fonte {
    double pontos = 7.5;
    bool negrito = false;
    double minimo = 4.5;   // smallest size a long text may shrink to
    QColor cor = Qt::black;
    bool mono = false;     // fixed pitch (typed line, codes; never cut either)
    // Amounts and codes are never cut: past the minimum they keep shrinking
    // until they fit, as a cut number would read as another number.
    bool inteiro = false;
};
inline Fonte numerica(double pontos, bool negrito = false)
{
    Fonte f{pontos, negrito};
    f.inteiro = true;
    return f;
}

class Pagina {
public:
    // The painter is active on the device; `tamanho` is the page in mm.
    Pagina(QPainter &pintor, const QSizeF &tamanho);

    QPainter &pintor() const { return m_pintor; }
    QSizeF tamanho() const { return m_tamanho; }
    // Device units per millimetre.
    double escala() const { return m_escala; }
    QRectF emDispositivo(const QRectF &mm) const;
    QPointF emDispositivo(const QPointF &mm) const;

    void retangulo(const QRectF &mm, double espessura = 0.2, const QColor &borda = Qt::black,
                   const QColor &fundo = Qt::transparent);
    void linha(const QPointF &de, const QPointF &ate, double espessura = 0.2, Qt::PenStyle estilo = Qt::SolidLine);

    // One line of text inside the rectangle (shrunk, then elided, to fit).
    // Returns the font size used.
    double texto(const QRectF &mm, const QString &texto, const Fonte &fonte,
                 Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter);
    // Text wrapped at word boundaries, shrunk until it fits the rectangle
    // (elided on its last line at the minimum size).
    double textoQuebrado(const QRectF &mm, const QString &texto, const Fonte &fonte,
                         Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignTop);
    // Width in mm of a text in a font (as drawn on this device).
    double largura(const QString &texto, const Fonte &fonte) const;

    // A framed box of a form: a small caption at its top-left, the value in
    // the space below it.
    void caixa(const QRectF &mm, const QString &legenda, const QString &valor,
               Qt::Alignment alinhamento = Qt::AlignLeft, const Fonte &fonteValor = Fonte{});
    // A section heading bar across the given width.
    void titulo(const QRectF &mm, const QString &texto);

    // A bar code with modules `modulo` mm wide, starting at the left edge of
    // the rectangle, as tall as it.
    void codigoBarras(const QRectF &mm, const CodigoBarrasI25 &codigo, double modulo);

    // The state's emblem: a plain shield with a star, drawn in vectors.
    void brasao(const QRectF &mm, const QColor &cor = Qt::black);

    static constexpr double kFonteLegenda = 4.8;

private:
    QFont fonteQt(const Fonte &f, double pontos) const;

    QPainter &m_pintor;
    QSizeF m_tamanho;
    double m_escala;
};

} // namespace vek::report
