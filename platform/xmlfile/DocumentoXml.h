#pragma once
// The XML of the exchange files, in ISO-8859-1 (Qt 6 writes only UTF-8, so
// the writer is ours; reading goes through QXmlStreamReader, which decodes
// the declared encoding).
//
//   QString linhas = "<a>" + vek::xml::texto(valor) + "</a><b>" + vek::xml::cdata(livre) + "</b>";
//   vek::xml::Elemento raiz = vek::xml::le(vek::xml::paraLatin1("<r>" + linhas + "</r>"));
//   QByteArray bytes = vek::xml::serializa(raiz);   // declaration, CR LF, indented
//   vek::xml::gravaArquivo(caminho, bytes);          // temporary name, then renamed
//
// Every text is escaped: markup characters become entities, characters
// outside ISO-8859-1 become character references (inside CDATA the section
// is closed around them), "]]>" inside CDATA is split over two sections.
// So any text a user typed gives a well-formed file that reads back to the
// same text. Characters XML 1.0 cannot carry at all (control characters
// other than tab, LF and CR) are left out.
//
// The serialised form is a fixed point: le() of serializa()'s bytes gives a
// tree that serialises to the same bytes. Whitespace-only text between
// elements is not kept (it is layout); the writer lays the elements out one
// per line, indented by two blanks, each line ended by CR LF; an empty
// element is written as an opening and a closing tag.
#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>
#include <vector>

namespace vek::xml {

// A file or text that is not well-formed XML, or a file that cannot be
// written or read.
class ErroXml : public std::runtime_error {
public:
    explicit ErroXml(const QString &mensagem);
    QString mensagem() const { return m_mensagem; }

private:
    QString m_mensagem;
};

// A node: an element (name and children) or a text (plain or CDATA).
class Elemento {
public:
    Elemento() = default;
    explicit Elemento(const QString &nome) : m_nome(nome) {}
    static Elemento textoSimples(const QString &valor, bool cdata = false);

    bool ehTexto() const { return m_tipo != Tipo::Elemento; }
    bool ehCData() const { return m_tipo == Tipo::CData; }
    QString nome() const { return m_nome; }      // elements
    QString valor() const { return m_valor; }    // texts
    // Children in document order (elements and texts).
    const std::vector<Elemento> &filhos() const { return m_filhos; }

    Elemento &acrescentaElemento(const Elemento &e);
    // Appends a text; a plain text after a plain text joins it.
    void acrescentaTexto(const QString &valor, bool cdata = false);
    // Makes the text the element's only child (an empty text: no child).
    void defineTexto(const QString &valor, bool cdata = false);
    // Removes the element children of that name; how many went.
    int removeElementos(const QString &nome);

    // The first child element of that name, or nullptr.
    const Elemento *filho(const QString &nome) const;
    Elemento *filho(const QString &nome);
    // A path of child names separated by '/', from this element.
    const Elemento *caminho(const QString &caminho) const;
    // The text of this element (its text children joined).
    QString texto() const;
    // The text of the element at the path; empty when it is missing.
    QString textoEm(const QString &caminho) const;
    // The element children.
    QList<const Elemento *> elementos() const;

private:
    friend Elemento le(const QByteArray &bytes);
    // Drops the layout whitespace of an element that holds only elements.
    void tiraLayout();
    enum class Tipo { Elemento, Texto, CData };
    Tipo m_tipo = Tipo::Elemento;
    QString m_nome;
    QString m_valor;
    std::vector<Elemento> m_filhos;
};

// ---- building text
// The text as XML character data (entities and character references).
QString texto(const QString &valor);
// The text as one or more CDATA sections.
QString cdata(const QString &valor);
// Encodes a text that holds only ISO-8859-1 characters (as texto() and
// cdata() give); a character beyond it throws ErroXml.
QByteArray paraLatin1(const QString &xml);

// ---- reading and writing
// Parses a document (bytes in the encoding their declaration names; UTF-8
// without one). Throws ErroXml with the line and column of the fault, and
// for a document beyond the limits of LimitesXml.h (refused before it is
// parsed deeply; a file, before it is read).
Elemento le(const QByteArray &bytes);
Elemento leArquivo(const QString &caminho);
// The declaration naming ISO-8859-1, then the root.
QByteArray serializa(const Elemento &raiz);
// Writes the bytes under a temporary name in the same folder and renames it
// to `caminho` (replacing a file there), so a failure never leaves half a
// file under the final name. Throws ErroXml.
void gravaArquivo(const QString &caminho, const QByteArray &bytes);

} // namespace vek::xml
