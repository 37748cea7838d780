/*
 * Turns a digit string into runs of dark modules with a library opened on demand, then paints
 * those runs as filled rectangles. The constructor does the whole encoding and stops at the first
 * step that fails, leaving the reason in m_erro. Drawing only reads the stored runs, so one object
 * can be painted repeatedly and at different module widths.
 */
#include "CodigoBarras.h"

#include <QPainter>

#include <zint.h>

#include <dlfcn.h>
#include <memory>

namespace vek::report {

namespace {

// Zint is opened at the first bar code, not with the program: the start up to
// the login window needs none of it, and loading it with the program delayed
// that window.
struct Zint {
    decltype(&ZBarcode_Create) cria = nullptr;
    decltype(&ZBarcode_Encode) codifica = nullptr;
    decltype(&ZBarcode_Delete) apaga = nullptr;
    QString erro; // why the library could not be used
};

const Zint &zint()
{
    // Initialised once, even when first calls race. A failed load is remembered too, so later
    // codes report the same error without another attempt.
    static const Zint z = [] {
        Zint r;
        void *biblioteca = ::dlopen(VEK_ZINT_BIBLIOTECA, RTLD_NOW | RTLD_LOCAL);
        if (biblioteca) { // never closed: the process keeps it once it is needed
            r.cria = reinterpret_cast<decltype(r.cria)>(::dlsym(biblioteca, "ZBarcode_Create"));
            r.codifica = reinterpret_cast<decltype(r.codifica)>(::dlsym(biblioteca, "ZBarcode_Encode"));
            r.apaga = reinterpret_cast<decltype(r.apaga)>(::dlsym(biblioteca, "ZBarcode_Delete"));
        }
        // A failed open leaves all three pointers null, so this one test covers both a missing
        // library and a missing symbol.
        if (!r.cria || !r.codifica || !r.apaga) {
            const char *motivo = ::dlerror();
            r.erro = QStringLiteral("biblioteca de código de barras indisponível (%1)")
                         .arg(QString::fromLocal8Bit(motivo ? motivo : VEK_ZINT_BIBLIOTECA));
        }
        return r;
    }();
    return z;
}

// Runs only for a symbol that was created, which the constructor attempts after checking that
// zint() has no error, so apaga is set by then.
struct ApagaSimbolo {
    void operator()(zint_symbol *s) const { zint().apaga(s); }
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
    // "123" becomes "0123". Stored before the library is consulted, so digitos() answers even when
    // encoding fails later.
    m_digitos = digitos.size() % 2 ? QStringLiteral("0") + digitos : digitos;

    if (!zint().erro.isEmpty()) {
        m_erro = zint().erro;
        return;
    }
    std::unique_ptr<zint_symbol, ApagaSimbolo> simbolo(zint().cria());
    if (!simbolo) {
        m_erro = QStringLiteral("sem memória para o código de barras");
        return;
    }
    simbolo->symbology = BARCODE_C25INTER;
    const QByteArray dados = m_digitos.toLatin1();
    const int rc = zint().codifica(simbolo.get(), reinterpret_cast<const unsigned char *>(dados.constData()),
                                   int(dados.size()));
    // Results below ZINT_ERROR are success or warnings, and the symbol is still usable.
    if (rc >= ZINT_ERROR) {
        m_erro = QString::fromLatin1(simbolo->errtxt);
        return;
    }
    m_modulos = simbolo->width;
    int inicio = -1;
    // Runs one column past the end, where escuro is forced false, to close a run touching the
    // right edge. With width 5 and modules 0, 2, 3 and 4 dark, the runs are (0, 1) and (2, 3).
    for (int col = 0; col <= m_modulos; ++col) {
        // Modules are packed eight to a byte, lowest bit first: column 10 is bit 2 of byte 1.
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
    // An outline would add its own width to each bar and narrow the gaps.
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(Qt::black);
    for (const auto &[inicio, largura] : m_barras)
        pintor.drawRect(QRectF(area.left() + inicio * modulo, area.top(), largura * modulo, area.height()));
    pintor.restore();
}

} // namespace vek::report
