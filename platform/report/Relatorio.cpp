/*
 * Runs a report page by page onto a paint device and carries the result to a PDF file or a
 * printer. Both routes go through desenha: gravaPdf gives it a PDF writer over a memory buffer,
 * then patches the finished bytes and saves them, while imprime gives it a printer obtained
 * beforehand from one of the selector classes. A selector passes its printer through
 * preparaImpressora before handing it out, so page size and margins are settled before painting
 * starts. Failures travel back as false plus a text in the optional erro pointer.
 */
#include "Relatorio.h"

#include "Pagina.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <exception>

namespace vek::report {

namespace {

// A null erro means the caller does not want the reason; the false result still tells of the
// failure.
void define(QString *erro, const QString &texto)
{
    if (erro)
        *erro = texto;
}

// A PDF text string: UTF-16BE with its byte-order mark, in hex.
QByteArray textoPdf(const QString &texto)
{
    // The loop goes over UTF-16 code units, so a character outside the basic plane gives its two
    // surrogates, as UTF-16BE wants. "Aé" becomes <FEFF004100E9>. Hex also spares escaping
    // parentheses and backslashes, which a literal PDF string would need.
    QByteArray hex("<FEFF");
    for (QChar c : texto) {
        const ushort u = c.unicode();
        hex += QByteArray::number(u, 16).rightJustified(4, '0').toUpper();
    }
    return hex + '>';
}

QByteArray escapaXml(const QString &texto)
{
    // The results are placed as element text in the XMP packet, where a bare < or & would break
    // the XML.
    return texto.toHtmlEscaped().toUtf8();
}

QByteArray xmp(const MetadadosPdf &m)
{
    QByteArray x;
    x += "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
         "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
         " xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n";
    x += "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" + escapaXml(m.titulo) + "</rdf:li></rdf:Alt></dc:title>\n";
    // An empty author leaves the element out altogether; acrescentaInformacoes does the same with
    // /Author, so the two sets of metadata agree.
    if (!m.autor.isEmpty())
        x += "<dc:creator><rdf:Seq><rdf:li>" + escapaXml(m.autor) + "</rdf:li></rdf:Seq></dc:creator>\n";
    x += "<xmp:CreatorTool>" + escapaXml(m.criador) + "</xmp:CreatorTool>\n";
    x += "<pdf:Producer>" + escapaXml(m.produtor) + "</pdf:Producer>\n";
    x += "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
    return x;
}

// Qt writes only title and creator, and its own producer: an incremental
// update (a new information dictionary and a trailer that points at it)
// replaces the document information.
bool acrescentaInformacoes(QByteArray &pdf, const MetadadosPdf &m, QString *erro)
{
    // The last trailer and the last startxref describe the current state of the document, so the
    // search runs from the end. All checks come before the first append: on failure pdf is
    // unchanged.
    const qsizetype posStart = pdf.lastIndexOf("startxref");
    const qsizetype posTrailer = pdf.lastIndexOf("trailer");
    if (posStart < 0 || posTrailer < 0 || posTrailer > posStart) {
        define(erro, QStringLiteral("PDF sem trailer"));
        return false;
    }
    // Latin-1 maps each byte to one character, so binary bytes cannot upset the conversion.
    const QString trailer = QString::fromLatin1(pdf.mid(posTrailer, posStart - posTrailer));
    const QString fim = QString::fromLatin1(pdf.mid(posStart));
    const auto size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer);
    const auto root = QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(trailer);
    const auto xref = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)")).match(fim);
    if (!size.hasMatch() || !root.hasMatch() || !xref.hasMatch()) {
        define(erro, QStringLiteral("trailer do PDF ilegível"));
        return false;
    }
    // /Size is one more than the highest object number, hence the first free number. With /Size 12
    // the new dictionary becomes object 12 and the new trailer says /Size 13.
    const int objeto = size.captured(1).toInt();
    if (!pdf.endsWith('\n'))
        pdf += '\n';
    // The cross-reference entry must hold the exact byte offset of the object, so it is taken
    // after the newline is added and before the object is appended.
    const qsizetype posObjeto = pdf.size();
    QByteArray info = QByteArray::number(objeto) + " 0 obj\n<<\n";
    info += "/Title " + textoPdf(m.titulo) + "\n";
    info += "/Creator " + textoPdf(m.criador) + "\n";
    info += "/Producer " + textoPdf(m.produtor) + "\n";
    if (!m.autor.isEmpty())
        info += "/Author " + textoPdf(m.autor) + "\n";
    info += "/CreationDate (D:" + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1()
            + ")\n>>\nendobj\n";
    pdf += info;
    const qsizetype posXref = pdf.size();
    pdf += "xref\n" + QByteArray::number(objeto) + " 1\n";
    // A cross-reference entry is exactly 20 bytes: ten digits of offset, then ten more characters
    // including the space before the newline. An offset of 4711 is written as 0000004711.
    pdf += QByteArray::number(posObjeto).rightJustified(10, '0') + " 00000 n \n";
    // /Prev leads readers to the earlier cross-reference table, where the objects not redefined
    // here are still found; /Root is carried over because the newest trailer is the one read
    // first.
    pdf += "trailer\n<<\n/Size " + QByteArray::number(objeto + 1) + "\n/Root " + root.captured(1).toLatin1()
           + "\n/Info " + QByteArray::number(objeto) + " 0 R\n/Prev " + xref.captured(1).toLatin1() + "\n>>\n";
    pdf += "startxref\n" + QByteArray::number(posXref) + "\n%%EOF\n";
    return true;
}

} // namespace

bool desenha(Relatorio &relatorio, QPagedPaintDevice &dispositivo, QString *erro, const Progresso &progresso)
{
    QPainter pintor;
    if (!pintor.begin(&dispositivo)) {
        define(erro, QStringLiteral("não foi possível iniciar a impressão de \"%1\"").arg(relatorio.titulo()));
        return false;
    }
    const QSizeF tamanho = relatorio.tamanhoPagina().size(QPageSize::Millimeter);
    const int total = relatorio.paginas();
    try {
        for (int i = 0; i < total; ++i) {
            // begin has already opened the first page, so a new one is asked for only from the
            // second on; otherwise the document would start with a blank sheet.
            if (i > 0 && !dispositivo.newPage())
                throw std::runtime_error("falha ao iniciar uma nova página");
            if (progresso)
                progresso(i + 1, total);
            // Each page gets a fresh Pagina over the same painter, with the sheet size in
            // millimetres.
            Pagina pagina(pintor, tamanho);
            relatorio.desenhaPagina(pagina, i);
        }
    } catch (const std::exception &e) {
        define(erro, QStringLiteral("falha ao desenhar \"%1\": %2").arg(relatorio.titulo(), QString::fromUtf8(e.what())));
        // The painter is ended before returning, so the device is no longer being painted on when
        // the caller disposes of it or aborts the job.
        pintor.end();
        return false;
    }
    if (!pintor.end()) {
        define(erro, QStringLiteral("falha ao concluir a impressão de \"%1\"").arg(relatorio.titulo()));
        return false;
    }
    return true;
}

bool gravaPdf(Relatorio &relatorio, const QString &caminho, const MetadadosPdf &metadados, QString *erro)
{
    // The PDF is built in memory because acrescentaInformacoes has to search and extend the
    // finished bytes. The inner block destroys the writer and the buffer before bytes is touched
    // again.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setTitle(metadados.titulo);
        pdf.setCreator(metadados.criador);
        // The XMP packet carries the same title, creator, producer and author as the information
        // dictionary appended later. The settings here precede desenha, which begins painting.
        pdf.setDocumentXmpMetadata(xmp(metadados));
        pdf.setResolution(600);
        pdf.setPageSize(relatorio.tamanhoPagina());
        pdf.setPageOrientation(QPageLayout::Portrait);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        if (!desenha(relatorio, pdf, erro))
            return false;
    }
    if (!acrescentaInformacoes(bytes, metadados, erro))
        return false;
    const QFileInfo info(caminho);
    if (!QDir().mkpath(info.absolutePath())) {
        define(erro, QStringLiteral("não foi possível criar a pasta %1").arg(info.absolutePath()));
        return false;
    }
    QSaveFile arquivo(caminho);
    // The order matters: commit is reached only after a complete write, and it alone puts the new
    // file in place of the old. Without it QSaveFile discards its temporary file.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size() || !arquivo.commit()) {
        define(erro, QStringLiteral("não foi possível gravar %1: %2").arg(caminho, arquivo.errorString()));
        return false;
    }
    return true;
}

void preparaImpressora(QPrinter &impressora, const QString &tituloTrabalho)
{
    impressora.setDocName(tituloTrabalho);
    impressora.setPageSize(QPageSize(QPageSize::A4));
    impressora.setPageOrientation(QPageLayout::Portrait);
    // Full page mode comes before the zero margins, since the standard mode holds margins to the
    // printer's own minimum.
    impressora.setFullPage(true);
    impressora.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool imprime(Relatorio &relatorio, QPrinter &impressora, QString *erro, const Progresso &progresso)
{
    if (!impressora.isValid()) {
        define(erro, QStringLiteral("impressora inválida: %1").arg(impressora.printerName()));
        return false;
    }
    // Set again because the printer comes from the caller, while desenha gives the pages the size
    // of the whole sheet.
    impressora.setFullPage(true);
    if (!desenha(relatorio, impressora, erro, progresso)) {
        impressora.abort();
        return false;
    }
    // Painting can succeed and the printer still be in an error state, so that state is checked
    // separately.
    if (impressora.printerState() == QPrinter::Error) {
        define(erro, QStringLiteral("a impressora %1 recusou o trabalho").arg(impressora.printerName()));
        return false;
    }
    return true;
}

bool ImpressoraPadrao::existeImpressora() const
{
    // Uses the same two sources as impressora below: a system may have printers without one being
    // marked as default.
    return !QPrinterInfo::defaultPrinter().isNull() || !QPrinterInfo::availablePrinters().isEmpty();
}

std::unique_ptr<QPrinter> ImpressoraPadrao::impressora(const QString &tituloTrabalho)
{
    // The default printer is preferred; without one, the first in the system's list is used, and
    // with an empty list the result is null.
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        const auto todas = QPrinterInfo::availablePrinters();
        if (todas.isEmpty())
            return nullptr;
        info = todas.first();
    }
    auto p = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    preparaImpressora(*p, tituloTrabalho);
    return p;
}

ImpressoraArquivo::ImpressoraArquivo(const QString &pasta, const QString &prefixo)
    : m_pasta(pasta), m_prefixo(prefixo)
{
}

std::unique_ptr<QPrinter> ImpressoraArquivo::impressora(const QString &tituloTrabalho)
{
    QDir().mkpath(m_pasta);
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    // The number comes from this object's own list, not from the folder: with two files handed
    // out, the next is "<prefixo>-3.pdf".
    const QString arquivo = QDir(m_pasta).filePath(QStringLiteral("%1-%2.pdf").arg(m_prefixo).arg(m_arquivos.size() + 1));
    p->setOutputFileName(arquivo);
    preparaImpressora(*p, tituloTrabalho);
    m_arquivos.append(arquivo);
    return p;
}

ImpressoraPasta::ImpressoraPasta(const QString &pasta) : m_pasta(pasta) {}

std::unique_ptr<QPrinter> ImpressoraPasta::impressora(const QString &tituloTrabalho)
{
    if (!QDir().mkpath(m_pasta))
        return nullptr;
    const QDir dir(m_pasta);
    const QString nome = m_nome.isEmpty() ? QStringLiteral("impressao") : m_nome;
    QString arquivo = dir.filePath(nome + QStringLiteral(".pdf"));
    // The list is checked as well as the disk, because a printer handed out earlier may not have
    // written its file yet. For the name "recibo", with recibo.pdf on disk and recibo-2.pdf handed
    // out, the result is recibo-3.pdf.
    for (int n = 2; QFileInfo::exists(arquivo) || m_arquivos.contains(arquivo); ++n)
        arquivo = dir.filePath(QStringLiteral("%1-%2.pdf").arg(nome).arg(n));
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(arquivo);
    preparaImpressora(*p, tituloTrabalho);
    // Recorded when the printer is handed out, whether or not the job is later printed. The name
    // stays in m_nome, so further jobs reuse it with a higher number.
    m_arquivos.append(arquivo);
    return p;
}

} // namespace vek::report
