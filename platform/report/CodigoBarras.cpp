#include "CodigoBarras.h"

#include <QPainter>

#include <zint.h>

#include <memory>

namespace vek::report {

namespace {
struct ApagaSimbolo {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};
} // namespace

CodigoBarrasI25::CodigoBarrasI25(const QString &digitos)
{
    if (digitos.isEmpty()) {
        m_erro = QStringLiteral("código de barras vazio");
        return;
    }
    for (QChar c : digitos) {
        if (c < u'0' || c > u'9') {
            m_erro = QStringLiteral("código de barras com caractere não numérico: %1").arg(digitos);
            return;
        }
    }
    m_digitos = digitos.size() % 2 ? QStringLiteral("0") + digitos : digitos;

    std::unique_ptr<zint_symbol, ApagaSimbolo> simbolo(ZBarcode_Create());
    if (!simbolo) {
        m_erro = QStringLiteral("sem memória para o código de barras");
        return;
    }
    simbolo->symbology = BARCODE_C25INTER;
    const QByteArray dados = m_digitos.toLatin1();
    const int rc = ZBarcode_Encode(simbolo.get(), reinterpret_cast<const unsigned char *>(dados.constData()),
                                   int(dados.size()));
    if (rc >= ZINT_ERROR) {
        m_erro = QString::fromLatin1(simbolo->errtxt);
        return;
    }
    m_modulos = simbolo->width;
    int inicio = -1;
    for (int col = 0; col <= m_modulos; ++col) {
        const bool escuro = col < m_modulos && ((simbolo->encoded_data[0][col >> 3] >> (col & 7)) & 1);
        if (escuro && inicio < 0)
            inicio = col;
        else if (!escuro && inicio >= 0) {
            m_barras.append({inicio, col - inicio});
            inicio = -1;
        }
    }
}

void CodigoBarrasI25::desenha(QPainter &pintor, const QRectF &area, double modulo) const
{
    if (!valido())
        return;
    pintor.save();
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(Qt::black);
    for (const auto &[inicio, largura] : m_barras)
        pintor.drawRect(QRectF(area.left() + inicio * modulo, area.top(), largura * modulo, area.height()));
    pintor.restore();
}

} // namespace vek::report
