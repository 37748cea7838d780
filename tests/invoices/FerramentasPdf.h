#pragma once
// Printed pages read back with the outside tools a person would use:
// pdfinfo (page count), pdftotext (the text, laid out) and pdftoppm with
// zbarimg (the bar codes on a page image).
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <stdexcept>

namespace testes {

// An outside tool's standard output; throws (failing the test) when the tool
// is not installed.
inline QString roda(const QString &programa, const QStringList &argumentos, int *codigo = nullptr)
{
    const QString caminho = QStandardPaths::findExecutable(programa);
    if (caminho.isEmpty())
        throw std::runtime_error(("ferramenta ausente: " + programa).toStdString());
    QProcess p;
    p.start(caminho, argumentos);
    p.waitForFinished(60000);
    if (codigo)
        *codigo = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int paginasPdf(const QString &pdf)
{
    const QString info = roda(QStringLiteral("pdfinfo"), {pdf});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of the whole file, or of one page (from 1).
inline QString textoPdf(const QString &pdf, int pagina = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (pagina > 0)
        args << QStringLiteral("-f") << QString::number(pagina) << QStringLiteral("-l") << QString::number(pagina);
    args << pdf << QStringLiteral("-");
    return roda(QStringLiteral("pdftotext"), args);
}

// The bar codes found on the page rendered at `dpi`.
inline QStringList codigosLidos(const QString &pdf, int pagina, int dpi = 300)
{
    const QString base = pdf + QStringLiteral("-p%1").arg(pagina);
    roda(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                      QStringLiteral("-f"), QString::number(pagina), QStringLiteral("-l"), QString::number(pagina), pdf, base});
    const QString saida = roda(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), base + QStringLiteral(".png")});
    return saida.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace testes
