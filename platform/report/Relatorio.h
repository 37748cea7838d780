#pragma once
// A printable document laid out page by page, and the ways it leaves the
// program: a PDF file, a printer, or (through a window of the caller's) a
// print preview. Each returns false with the reason instead of throwing, so
// the caller can tell the user and keep its own data as it was.
//
//   RelatorioX r(...);
//   QString erro;
//   if (!vek::report::gravaPdf(r, caminho, metadados, &erro)) ...
//   auto impressora = seletor.impressora(r.titulo());
//   if (!impressora || !vek::report::imprime(r, *impressora, &erro)) ...
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPrinter;

namespace vek::report {

class Pagina;

class Relatorio {
public:
    virtual ~Relatorio() = default;
    // Print-job title.
    virtual QString titulo() const = 0;
    virtual int paginas() const = 0;
    // Draws page `indice` (0-based). May throw: the run then fails.
    virtual void desenhaPagina(Pagina &pagina, int indice) = 0;
    virtual QPageSize tamanhoPagina() const { return QPageSize(QPageSize::A4); }
};

// Called before each page is drawn (1-based), for a status window.
using Progresso = std::function<void(int pagina, int total)>;

// Draws every page on the device (begin, pages, end). A device that cannot
// be opened, or a page that throws, gives false and the reason.
bool desenha(Relatorio &relatorio, QPagedPaintDevice &dispositivo, QString *erro = nullptr,
             const Progresso &progresso = {});

struct MetadadosPdf {
    QString titulo;
    QString criador;
    QString produtor;
    QString autor;
};

// Writes the report as a PDF file (A4, full page, 600 dpi) with the
// document information given; the file is replaced only when complete.
bool gravaPdf(Relatorio &relatorio, const QString &caminho, const MetadadosPdf &metadados,
              QString *erro = nullptr);

// Sends the report to a printer set up by the caller (full page, A4).
bool imprime(Relatorio &relatorio, QPrinter &impressora, QString *erro = nullptr, const Progresso &progresso = {});

// Where printed pages go. The program asks the system's default printer;
// a test hands out a printer that writes PDF files.
class SeletorImpressora {
public:
    virtual ~SeletorImpressora() = default;
    // True when the system has a printer to print on.
    virtual bool existeImpressora() const = 0;
    // A printer ready for a job of that title, or null (none, or the user
    // gave up in a dialog).
    virtual std::unique_ptr<QPrinter> impressora(const QString &tituloTrabalho) = 0;
};

// The system's default printer (CUPS where present), no dialog.
class ImpressoraPadrao : public SeletorImpressora {
public:
    bool existeImpressora() const override;
    std::unique_ptr<QPrinter> impressora(const QString &tituloTrabalho) override;
};

// Every job becomes a PDF file in a folder: "<prefixo>-<n>.pdf", n = 1, 2...
class ImpressoraArquivo : public SeletorImpressora {
public:
    ImpressoraArquivo(const QString &pasta, const QString &prefixo = QStringLiteral("impressao"));
    bool existeImpressora() const override { return true; }
    std::unique_ptr<QPrinter> impressora(const QString &tituloTrabalho) override;
    // Files handed out so far, in order.
    const QStringList &arquivos() const { return m_arquivos; }

private:
    QString m_pasta;
    QString m_prefixo;
    QStringList m_arquivos;
};

// Every job a PDF file in a folder, under the name given before the job:
// "<nome>.pdf", or "<nome>-2.pdf", "-3"... when that file exists already (a
// file written earlier is never overwritten).
class ImpressoraPasta : public SeletorImpressora {
public:
    explicit ImpressoraPasta(const QString &pasta);
    bool existeImpressora() const override { return true; }
    std::unique_ptr<QPrinter> impressora(const QString &tituloTrabalho) override;
    void defineNome(const QString &nome) { m_nome = nome; }
    const QString &pasta() const { return m_pasta; }
    // Files handed out so far, in order.
    const QStringList &arquivos() const { return m_arquivos; }

private:
    QString m_pasta;
    QString m_nome;
    QStringList m_arquivos;
};

// Prepares a printer for our pages: A4 portrait, full page, no margins.
void preparaImpressora(QPrinter &impressora, const QString &tituloTrabalho);

} // namespace vek::report
