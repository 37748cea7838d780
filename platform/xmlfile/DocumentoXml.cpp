/*
 * Holds an XML tree of elements and texts, parses it from bytes or a file, and writes it back as
 * indented ISO-8859-1. Reading first checks size and depth in a pass that builds nothing, then
 * parses again with a stack of open elements, each moved into its parent when it closes. Writing
 * builds one QString in which characters beyond Latin-1 in texts are already references, then
 * encodes it in a single step. Reader and writer share one test for what counts as layout
 * whitespace, which is what keeps a rewritten document stable. Failures in parsing, encoding and
 * file access are reported by throwing ErroXml.
 */
#include "DocumentoXml.h"
#include "LimitesXml.h"
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vek::xml {

ErroXml::ErroXml(const QString &mensagem) : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem) {}

// ---- the tree

Elemento Elemento::textoSimples(const QString &valor, bool cdata)
{
    Elemento t;
    t.m_tipo = cdata ? Tipo::CData : Tipo::Texto;
    t.m_valor = valor;
    return t;
}

// The element is copied in, so later changes go through the returned reference. That reference
// points into the vector and is invalidated when another child makes it reallocate.
Elemento &Elemento::acrescentaElemento(const Elemento &e)
{
    m_filhos.push_back(e);
    return m_filhos.back();
}

void Elemento::acrescentaTexto(const QString &valor, bool cdata)
{
    if (!cdata && valor.isEmpty())
        return;
    // Adjacent plain texts are joined so that text the parser delivers in pieces, or on both sides
    // of a comment, forms one node. CDATA stays separate, and an empty CDATA still adds a node.
    if (!cdata && !m_filhos.empty() && m_filhos.back().m_tipo == Tipo::Texto) {
        m_filhos.back().m_valor += valor;
        return;
    }
    m_filhos.push_back(textoSimples(valor, cdata));
}

void Elemento::defineTexto(const QString &valor, bool cdata)
{
    m_filhos.clear();
    acrescentaTexto(valor, cdata);
}

int Elemento::removeElementos(const QString &nome)
{
    const auto antes = m_filhos.size();
    std::erase_if(m_filhos, [&](const Elemento &e) { return !e.ehTexto() && e.m_nome == nome; });
    return int(antes - m_filhos.size());
}

const Elemento *Elemento::filho(const QString &nome) const
{
    for (const auto &e : m_filhos)
        if (!e.ehTexto() && e.m_nome == nome)
            return &e;
    return nullptr;
}

Elemento *Elemento::filho(const QString &nome)
{
    // Casting the const away is valid because this overload runs only on a non-const element.
    return const_cast<Elemento *>(std::as_const(*this).filho(nome));
}

// Empty parts are skipped, so "/a//b" equals "a/b" and an empty path gives this element. Each step
// takes the first child of that name and does not go back: if the first "a" has no "b", a second
// "a" is not tried.
const Elemento *Elemento::caminho(const QString &caminho) const
{
    const Elemento *e = this;
    for (const auto &parte : caminho.split(u'/', Qt::SkipEmptyParts)) {
        e = e->filho(parte);
        if (!e)
            return nullptr;
    }
    return e;
}

// A value written by cdata() may come back as several text nodes; joining them restores it. Text
// inside child elements is not included.
QString Elemento::texto() const
{
    QString t;
    for (const auto &e : m_filhos)
        if (e.ehTexto())
            t += e.m_valor;
    return t;
}

QString Elemento::textoEm(const QString &caminho) const
{
    const Elemento *e = this->caminho(caminho);
    return e ? e->texto() : QString();
}

// The pointers refer to entries of this element's child vector, so adding or removing children can
// leave them dangling.
QList<const Elemento *> Elemento::elementos() const
{
    QList<const Elemento *> r;
    for (const auto &e : m_filhos)
        if (!e.ehTexto())
            r << &e;
    return r;
}

// ---- escaping

namespace {

// Characters XML 1.0 can carry (as text or as a reference).
bool permitido(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    // A lone surrogate, which porCodigo passes on as it is, fails here and is therefore dropped by
    // both texto() and cdata().
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

QString referencia(char32_t c) { return QStringLiteral("&#%1;").arg(quint32(c)); }

// Walks the text by code point (a lone surrogate reads as itself).
template <class F>
void porCodigo(const QString &s, F &&f)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s.at(i), s.at(i + 1));
            ++i;
        }
        f(c);
    }
}

bool soEspacos(const QString &s)
{
    for (QChar c : s)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    return true;
}

// Holds elements and no text but layout whitespace: such an element is laid
// out one child per line; any other is written on one line as it is.
bool soElementos(const std::vector<Elemento> &filhos)
{
    // An element with no children gives false, so it is written on one line as an opening and a
    // closing tag. A CDATA section counts as content even when it holds only blanks.
    bool temElemento = false;
    for (const auto &f : filhos) {
        if (!f.ehTexto())
            temElemento = true;
        else if (f.ehCData() || !soEspacos(f.valor()))
            return false;
    }
    return temElemento;
}

} // namespace

QString texto(const QString &valor)
{
    QString r;
    r.reserve(valor.size() + 8);
    porCodigo(valor, [&](char32_t c) {
        if (!permitido(c))
            return;
        switch (c) {
        case U'&': r += QLatin1String("&amp;"); break;
        case U'<': r += QLatin1String("&lt;"); break;
        case U'>': r += QLatin1String("&gt;"); break;
        case U'\r': r += referencia(c); break; // a parser would turn it into LF
        default:
            // Latin-1 characters stay as they are; the euro sign, U+20AC, becomes the decimal
            // reference 8364.
            if (c > 0xFF)
                r += referencia(c);
            else
                r += QChar(char16_t(c));
        }
    });
    return r;
}

QString cdata(const QString &valor)
{
    QString r = QStringLiteral("<![CDATA[");
    porCodigo(valor, [&](char32_t c) {
        if (!permitido(c))
            return;
        if (c > 0xFF || c == U'\r') {
            // A section holds no references: close it around the character.
            r += QLatin1String("]]>") + referencia(c) + QLatin1String("<![CDATA[");
            return;
        }
        // The test looks at the output, not the input, so it also catches a '>' that follows "]]"
        // after a forbidden character between them was dropped.
        if (c == U'>' && r.endsWith(QLatin1String("]]"))) {
            // "]]>" would end the section early: the '>' opens the next one.
            r += QLatin1String("]]><![CDATA[>");
            return;
        }
        r += QChar(char16_t(c));
    });
    r += QLatin1String("]]>");
    return r;
}

// Checked before encoding because toLatin1() does not report characters it cannot represent.
// Element names are not escaped by the writer, so a name beyond Latin-1 ends up here.
QByteArray paraLatin1(const QString &xml)
{
    for (QChar c : xml)
        if (c.unicode() > 0xFF)
            throw ErroXml(QStringLiteral("Caractere fora do ISO-8859-1 (U+%1) no texto XML.")
                              .arg(c.unicode(), 4, 16, QLatin1Char('0')));
    return xml.toLatin1();
}

// ---- reading

// Whitespace between elements is layout: an element that holds elements and
// no other text keeps only its elements.
void Elemento::tiraLayout()
{
    // An element holding nothing but blanks keeps them, since it has no child element; mixed
    // content also keeps its whitespace.
    if (soElementos(m_filhos))
        std::erase_if(m_filhos, [](const Elemento &f) { return f.ehTexto(); });
}

Elemento le(const QByteArray &bytes)
{
    // This pass uses its own reader and lets malformed input through, so syntax errors are
    // reported by the parse below with their position.
    const QString fora = foraDosLimites(bytes);
    if (!fora.isEmpty())
        throw ErroXml(QStringLiteral("XML recusado: %1.").arg(fora));
    QXmlStreamReader r(bytes);
    std::vector<Elemento> pilha;
    Elemento raiz;
    bool temRaiz = false;
    while (!r.atEnd()) {
        r.readNext();
        switch (r.tokenType()) {
        case QXmlStreamReader::DTD:
            throw ErroXml(QStringLiteral("XML inválido (linha %1, coluna %2): declaração de tipo não aceita.")
                              .arg(r.lineNumber())
                              .arg(r.columnNumber()));
        case QXmlStreamReader::StartElement:
            if (temRaiz && pilha.empty())
                throw ErroXml(QStringLiteral("XML inválido: mais de um elemento raiz."));
            // The qualified name keeps its prefix, so lookups by name must include it. The name is
            // all that is taken from the tag; attributes do not enter the tree.
            pilha.emplace_back(r.qualifiedName().toString());
            break;
        case QXmlStreamReader::Characters:
            // Whitespace outside the root arrives with an empty stack and is ignored.
            if (!pilha.empty())
                pilha.back().acrescentaTexto(r.text().toString(), r.isCDATA());
            break;
        case QXmlStreamReader::EndElement: {
            Elemento pronto = std::move(pilha.back());
            pilha.pop_back();
            // Layout is judged only at the closing tag, when all the children are known.
            pronto.tiraLayout();
            if (pilha.empty()) {
                raiz = std::move(pronto);
                temRaiz = true;
            } else {
                pilha.back().m_filhos.push_back(std::move(pronto));
            }
            break;
        }
        default:
            break;
        }
    }
    // A syntax error ends the loop like the end of the document does, so it is tested before the
    // missing root; it also discards a root that closed before the fault.
    if (r.hasError())
        throw ErroXml(QStringLiteral("XML inválido (linha %1, coluna %2): %3")
                          .arg(r.lineNumber())
                          .arg(r.columnNumber())
                          .arg(r.errorString()));
    if (!temRaiz)
        throw ErroXml(QStringLiteral("XML inválido: documento sem elemento raiz."));
    return raiz;
}

Elemento leArquivo(const QString &caminho)
{
    // Opened without waiting (a FIFO put in the file's place would hold the
    // open until a writer came) and refused unless it is a regular file: a
    // device or pipe has no size to check before it is read.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw ErroXml(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                          .arg(caminho, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw ErroXml(QStringLiteral("O arquivo %1 foi recusado: não é um arquivo comum.").arg(caminho));
    }
    QFile f;
    // Once this open succeeds, f owns the descriptor and closes it on every way out, exceptions
    // included. Until then each exit closes it by hand.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw ErroXml(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(caminho, f.errorString()));
    }
    // The size is known before a byte is read.
    if (f.size() > kMaximoBytes)
        throw ErroXml(QStringLiteral("O arquivo %1 foi recusado: %2 (tem %3 bytes).")
                          .arg(caminho, textoLimiteBytes())
                          .arg(f.size()));
    // One byte more than the limit is asked for, so a file that grew after the size check is
    // refused instead of being cut off at the limit.
    const QByteArray bytes = f.read(kMaximoBytes + 1);
    if (bytes.size() > kMaximoBytes)
        throw ErroXml(QStringLiteral("O arquivo %1 foi recusado: %2.").arg(caminho, textoLimiteBytes()));
    return le(bytes);
}

// ---- writing

namespace {

const QLatin1String kFimLinha("\r\n");

// Adds no whitespace of its own: inside mixed content, an added blank or line break would become
// part of the text when read back.
void escreveEmLinha(QString &saida, const Elemento &e)
{
    if (e.ehTexto()) {
        saida += e.ehCData() ? cdata(e.valor()) : texto(e.valor());
        return;
    }
    saida += u'<' + e.nome() + u'>';
    for (const auto &f : e.filhos())
        escreveEmLinha(saida, f);
    saida += QLatin1String("</") + e.nome() + u'>';
}

// Both writers recurse once per level. Trees from le() are bounded by its depth limit, but one
// built by hand is not.
void escreve(QString &saida, const Elemento &e, int nivel)
{
    const QString recuo(nivel * 2, u' ');
    if (!soElementos(e.filhos())) {
        // A leaf, or mixed content: on one line, as it is.
        saida += recuo;
        escreveEmLinha(saida, e);
        saida += kFimLinha;
        return;
    }
    saida += recuo + u'<' + e.nome() + u'>' + kFimLinha;
    // Texts skipped here can only be blanks, because soElementos() has already ruled out other
    // text.
    for (const auto &f : e.filhos())
        if (!f.ehTexto())
            escreve(saida, f, nivel + 1);
    saida += recuo + QLatin1String("</") + e.nome() + u'>' + kFimLinha;
}

} // namespace

QByteArray serializa(const Elemento &raiz)
{
    // The encoding named here must match what paraLatin1() produces, as a reader decodes the bytes
    // by it.
    QString saida = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + kFimLinha;
    escreve(saida, raiz, 0);
    return paraLatin1(saida);
}

void gravaArquivo(const QString &caminho, const QByteArray &bytes)
{
    QSaveFile f(caminho);
    // The order matters: commit() is reached only after the full length was written. On failure
    // the QSaveFile is destroyed uncommitted, and a file already at that path keeps its content.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw ErroXml(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, f.errorString()));
}

} // namespace vek::xml
