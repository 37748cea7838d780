/*
 * Draws the elements of a form page, taking millimetres and converting them with a single scale
 * fixed at construction. Text goes through a loop that measures it on the target device and steps
 * the font size down until it fits or reaches a floor, and only then cuts it. Captioned boxes and
 * headings are composed from the same frame and single-line text calls. Drawing calls that change
 * the pen, brush or font restore the painter afterwards, so they can be made in any order.
 */
#include "Pagina.h"

#include "CodigoBarras.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace vek::report {

namespace {
constexpr double kPassoFonte = 0.25; // points per shrinking step
constexpr double kRecuo = 0.8;       // mm between a box's border and its text
constexpr double kMenorFonte = 2;    // points: the floor of a number that must fit
} // namespace

// The painter must already be active, since its device gives the resolution, and must outlive the
// page, which keeps a reference. The horizontal resolution serves both axes: at 300 dpi a
// millimetre is about 11.81 units.
Pagina::Pagina(QPainter &pintor, const QSizeF &tamanho)
    : m_pintor(pintor), m_tamanho(tamanho), m_escala(pintor.device()->logicalDpiX() / 25.4)
{
    m_pintor.setRenderHint(QPainter::Antialiasing, true);
    m_pintor.setRenderHint(QPainter::TextAntialiasing, true);
}

QRectF Pagina::emDispositivo(const QRectF &mm) const
{
    return QRectF(mm.x() * m_escala, mm.y() * m_escala, mm.width() * m_escala, mm.height() * m_escala);
}

QPointF Pagina::emDispositivo(const QPointF &mm) const
{
    return mm * m_escala;
}

// The size comes from `pontos`, not f.pontos, so that the shrinking loops can ask for the same
// font at smaller sizes.
QFont Pagina::fonteQt(const Fonte &f, double pontos) const
{
    QFont fonte(f.mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    fonte.setStyleHint(f.mono ? QFont::Monospace : QFont::SansSerif);
    fonte.setPointSizeF(pontos);
    fonte.setBold(f.negrito);
    // Glyph positions must not snap to the screen's pixel grid: the page is
    // measured and drawn at the device's own resolution.
    fonte.setHintingPreference(QFont::PreferNoHinting);
    return fonte;
}

void Pagina::retangulo(const QRectF &mm, double espessura, const QColor &borda, const QColor &fundo)
{
    m_pintor.save();
    QPen caneta(borda);
    caneta.setWidthF(espessura * m_escala);
    // Zero thickness needs an explicit NoPen, because Qt draws a pen of width 0 as a one-pixel
    // line.
    m_pintor.setPen(espessura > 0 ? caneta : QPen(Qt::NoPen));
    m_pintor.setBrush(fundo.alpha() ? QBrush(fundo) : QBrush(Qt::NoBrush));
    m_pintor.drawRect(emDispositivo(mm));
    m_pintor.restore();
}

void Pagina::linha(const QPointF &de, const QPointF &ate, double espessura, Qt::PenStyle estilo)
{
    m_pintor.save();
    QPen caneta(Qt::black);
    caneta.setWidthF(espessura * m_escala);
    caneta.setStyle(estilo);
    m_pintor.setPen(caneta);
    m_pintor.drawLine(emDispositivo(de), emDispositivo(ate));
    m_pintor.restore();
}

// Measures at the font's full size. Text that texto() has to shrink comes out narrower than this.
double Pagina::largura(const QString &texto, const Fonte &fonte) const
{
    const QFontMetricsF fm(fonteQt(fonte, fonte.pontos), m_pintor.device());
    return fm.horizontalAdvance(texto) / m_escala;
}

// Empty text draws nothing and returns the unshrunk size.
double Pagina::texto(const QRectF &mm, const QString &texto, const Fonte &fonte, Qt::Alignment alinhamento)
{
    if (texto.isEmpty())
        return fonte.pontos;
    const QRectF area = emDispositivo(mm);
    double pontos = fonte.pontos;
    QFont f = fonteQt(fonte, pontos);
    for (;;) {
        const QFontMetricsF fm(f, m_pintor.device());
        // The height may exceed the box by 15%, as a font's line height includes room above and
        // below most letters: a box 40 units high accepts 46.
        const bool cabe = fm.horizontalAdvance(texto) <= area.width() && fm.height() <= area.height() * 1.15;
        const double minimo = fonte.inteiro || fonte.mono ? kMenorFonte : fonte.minimo;
        // Tests the next size before taking it, so the floor is never passed: from 7.5 with a
        // minimum of 4.5, twelve steps reach 4.5 and 4.25 is refused.
        if (cabe || pontos - kPassoFonte < minimo)
            break;
        pontos -= kPassoFonte;
        f = fonteQt(fonte, pontos);
    }
    const QFontMetricsF fm(f, m_pintor.device());
    // Returns text that fits unchanged; the ellipsis appears only when the loop ended at its
    // floor.
    const QString visivel = fm.elidedText(texto, Qt::ElideRight, area.width());
    m_pintor.save();
    m_pintor.setFont(f);
    m_pintor.setPen(fonte.cor);
    m_pintor.drawText(area, int(alinhamento) | Qt::TextSingleLine, visivel);
    m_pintor.restore();
    return pontos;
}

double Pagina::textoQuebrado(const QRectF &mm, const QString &texto, const Fonte &fonte, Qt::Alignment alinhamento)
{
    if (texto.isEmpty())
        return fonte.pontos;
    const QRectF area = emDispositivo(mm);
    const int flags = int(alinhamento) | Qt::TextWordWrap;
    double pontos = fonte.pontos;
    QFont f = fonteQt(fonte, pontos);
    QRectF ocupado;
    for (;;) {
        const QFontMetricsF fm(f, m_pintor.device());
        // Wrapping happens at the area's width, yet one word longer than a line still sticks out,
        // so the width is tested as well as the height. The half unit absorbs rounding.
        ocupado = fm.boundingRect(area, flags, texto);
        if ((ocupado.height() <= area.height() && ocupado.width() <= area.width() + 0.5)
            || pontos - kPassoFonte < fonte.minimo)
            break;
        pontos -= kPassoFonte;
        f = fonteQt(fonte, pontos);
    }
    m_pintor.save();
    m_pintor.setFont(f);
    m_pintor.setPen(fonte.cor);
    if (ocupado.height() <= area.height()) {
        m_pintor.drawText(area, flags, texto);
    } else {
        // Even the smallest size does not fit: lay the lines out one by one
        // and cut the last one that fits, so nothing runs below the box.
        const QFontMetricsF fm(f, m_pintor.device());
        QTextLayout layout(texto, f, m_pintor.device());
        QTextOption opcao;
        // Unlike the word wrap used above, this may break inside a word, which keeps a very long
        // one within the width.
        opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opcao);
        layout.beginLayout();
        double y = 0;
        QList<QPair<int, int>> linhas;
        for (;;) {
            QTextLine l = layout.createLine();
            if (!l.isValid())
                break;
            l.setLineWidth(area.width());
            // The line that would cross the bottom is left out of the list. With an area 25 units
            // high and lines of 10, those at 0 and 10 are kept and the one at 20 is dropped.
            if (y + fm.height() > area.height())
                break;
            linhas.append({l.textStart(), l.textLength()});
            y += fm.height();
        }
        layout.endLayout();
        for (int i = 0; i < linhas.size(); ++i) {
            QString parte = texto.mid(linhas[i].first, linhas[i].second);
            // The ellipsis is appended first, so the cut shows even when the last line has room to
            // spare; elidedText then shortens the line if the addition made it too wide.
            if (i == linhas.size() - 1)
                parte = fm.elidedText(parte.trimmed() + QStringLiteral("…"), Qt::ElideRight, area.width());
            m_pintor.drawText(QRectF(area.left(), area.top() + i * fm.height(), area.width(), fm.height()),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, parte.trimmed());
        }
    }
    m_pintor.restore();
    return pontos;
}

void Pagina::caixa(const QRectF &mm, const QString &legenda, const QString &valor, Qt::Alignment alinhamento,
                   const Fonte &fonteValor)
{
    retangulo(mm);
    // Millimetres reserved for the caption. A captioned box 7 mm high leaves 7 - 2.3 - 0.2 = 4.5
    // mm for the value; without a caption the value gets this strip too.
    const double alturaLegenda = 2.3;
    if (!legenda.isEmpty())
        texto(QRectF(mm.left() + kRecuo, mm.top() + 0.2, mm.width() - 2 * kRecuo, alturaLegenda), legenda,
              Fonte{kFonteLegenda, false, 3.2}, Qt::AlignLeft | Qt::AlignVCenter);
    const double topo = legenda.isEmpty() ? mm.top() : mm.top() + alturaLegenda;
    // Only the horizontal part of the caller's alignment is used; the value is always centred
    // vertically.
    texto(QRectF(mm.left() + kRecuo, topo, mm.width() - 2 * kRecuo, mm.bottom() - topo - 0.2), valor, fonteValor,
          (alinhamento & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
}

void Pagina::titulo(const QRectF &mm, const QString &texto)
{
    retangulo(mm, 0.2, Qt::black, QColor(225, 225, 225));
    // The parameter hides the method of the same name, hence the explicit this.
    this->texto(mm.adjusted(kRecuo, 0, -kRecuo, 0), texto, Fonte{6, true}, Qt::AlignLeft | Qt::AlignVCenter);
}

void Pagina::codigoBarras(const QRectF &mm, const CodigoBarrasI25 &codigo, double modulo)
{
    codigo.desenha(m_pintor, emDispositivo(mm), modulo * m_escala);
}

// The shield is laid out in fractions of the rectangle and stretches with it, while the star takes
// its radius from the shorter side and stays regular.
void Pagina::brasao(const QRectF &mm, const QColor &cor)
{
    const QRectF r = emDispositivo(mm);
    const double w = r.width();
    const double h = r.height();
    QPainterPath escudo;
    escudo.moveTo(r.left() + 0.08 * w, r.top() + 0.06 * h);
    escudo.lineTo(r.right() - 0.08 * w, r.top() + 0.06 * h);
    escudo.lineTo(r.right() - 0.08 * w, r.top() + 0.55 * h);
    escudo.quadTo(r.right() - 0.1 * w, r.top() + 0.85 * h, r.center().x(), r.bottom() - 0.03 * h);
    escudo.quadTo(r.left() + 0.1 * w, r.top() + 0.85 * h, r.left() + 0.08 * w, r.top() + 0.55 * h);
    escudo.closeSubpath();

    QPainterPath estrela;
    const QPointF c(r.center().x(), r.top() + 0.42 * h);
    const double raio = 0.26 * std::min(w, h);
    for (int i = 0; i < 10; ++i) {
        // Ten vertices 36 degrees apart, starting straight up since y grows downwards. Even ones
        // lie on the full radius, odd ones at 0.4 of it, forming five points.
        const double ang = -M_PI / 2 + i * M_PI / 5;
        const double rr = i % 2 ? raio * 0.4 : raio;
        const QPointF p(c.x() + rr * std::cos(ang), c.y() + rr * std::sin(ang));
        if (i == 0)
            estrela.moveTo(p);
        else
            estrela.lineTo(p);
    }
    estrela.closeSubpath();

    m_pintor.save();
    QPen caneta(cor);
    caneta.setWidthF(0.3 * m_escala);
    m_pintor.setPen(caneta);
    m_pintor.setBrush(Qt::NoBrush);
    m_pintor.drawPath(escudo);
    m_pintor.setBrush(cor);
    m_pintor.drawPath(estrela);
    m_pintor.restore();
}

} // namespace vek::report
