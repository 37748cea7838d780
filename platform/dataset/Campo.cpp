/*
 * Converts field values between what the program stores, what the user types and what the screen
 * shows, and gives Campo its access to the current record. Typed text goes through leTexto() and
 * defineValor() to the dataset; on the way out, valor() fetches the value and textoDe() or
 * exibicaoDe() turns it into text. Campo keeps no value itself: the rows belong to the
 * ConjuntoDados, and the field only knows how to find its place in them. comparaValores() also
 * decides which columns an UPDATE writes.
 */
#include "Campo.h"
#include "ConjuntoDados.h"
#include "platform/text/FormatoBr.h"
#include <stdexcept>

namespace vek::dataset {

using db::Tipo;
using db::Valor;

namespace {

bool tipoTexto(Tipo t) { return t == Tipo::Char || t == Tipo::VarChar || t == Tipo::BlobTexto; }
bool tipoInteiro(Tipo t) { return t == Tipo::SmallInt || t == Tipo::Integer || t == Tipo::BigInt; }

// Strips only spaces at the end: "AB  " becomes "AB", while " AB" keeps its leading blank.
QString semBrancosFinais(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    s.truncate(n);
    return s;
}

// "0.####" with one '#' per decimal: plain text of the value, no trailing zeros.
QString padraoGeral(int escala)
{
    // Scale 2 gives "0.##", so 12.50 is shown without its last zero; a scale of zero or less gives
    // "0".
    return escala <= 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(escala, u'#');
}

QString textoReal(double v)
{
    // Fifteen significant digits hide the binary rounding of a double: 0.1 + 0.2 reads as 0,3.
    // Very large or very small values come out in exponent form.
    return QString::number(v, 'g', 15).replace(u'.', text::kSeparadorDecimal);
}

// The first pattern that fits wins. Text that fits none gives an invalid QTime, which leTexto()
// turns into an error.
QTime leHora(const QString &t)
{
    for (const char *f : {"hh:mm:ss", "h:mm:ss", "hh:mm", "h:mm"}) {
        const QTime h = QTime::fromString(t, QLatin1String(f));
        if (h.isValid())
            return h;
    }
    return {};
}

int compara128(__int128 a, __int128 b) { return a < b ? -1 : a > b ? 1 : 0; }

} // namespace

// Brings a value set by program code to the field's own kind. Null stays null whatever the kind.
Valor converte(const Valor &v, Tipo tipo, int escala)
{
    if (v.ehNulo())
        return v;
    // Text kinds return before the blank check below, so a text field keeps "" or blanks given by
    // code, whereas leTexto() makes them null.
    if (tipoTexto(tipo))
        return v.ehTexto() ? v : Valor(v.texto());
    if (tipo == Tipo::Nulo || tipo == Tipo::Blob)
        return v;
    // Program code hands plain text ("12.5", ISO dates); empty text is null.
    if (v.ehTexto() && v.texto().trimmed().isEmpty())
        return Valor();
    switch (tipo) {
    case Tipo::SmallInt:
    case Tipo::Integer:
    case Tipo::BigInt: return Valor(v.inteiro());
    case Tipo::Numeric: return Valor(v.decimal(escala));
    case Tipo::Float:
    case Tipo::Double: return Valor(v.real());
    case Tipo::Date: return Valor(v.data());
    case Tipo::Time: return Valor(v.hora());
    case Tipo::Timestamp: return Valor(v.dataHora());
    case Tipo::Boolean: return Valor(v.logico());
    default: return v;
    }
}

// The kind of the value decides the form, not the kind of the field; `tipo` matters only for a
// whole number held by a Numeric field. A decimal uses its own scale, not `escala`.
QString textoDe(const Valor &v, Tipo tipo, int escala)
{
    if (v.ehNulo())
        return {};
    if (v.ehTexto())
        return v.texto();
    if (v.ehDecimal()) {
        const db::Decimal d = v.comoDecimal();
        return text::formataNumero(d.escalado, d.escala, padraoGeral(d.escala));
    }
    if (v.ehReal())
        return textoReal(v.real());
    if (v.ehData())
        return text::formataData(v.data());
    if (v.ehHora())
        return text::formataHora(v.hora());
    if (v.ehDataHora())
        return text::formataDataHora(v.dataHora());
    if (v.ehLogico())
        return v.logico() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.ehInteiro() && tipo == Tipo::Numeric)
        return text::formataNumero(v.inteiro(), 0, u"0");
    Q_UNUSED(escala);
    return v.texto();
}

Valor leTexto(const QString &texto, Tipo tipo, int escala)
{
    if (texto.trimmed().isEmpty())
        return Valor();
    // Text is stored as typed, with its outer blanks; the other cases below parse the trimmed
    // copy.
    if (tipoTexto(tipo) || tipo == Tipo::Nulo)
        return Valor(texto);
    const QString t = texto.trimmed();
    auto falha = [&t](const char *oque) {
        return Erro(QStringLiteral("'%1' não é %2.").arg(t, QString::fromUtf8(oque)));
    };
    switch (tipo) {
    case Tipo::SmallInt:
    case Tipo::Integer:
    case Tipo::BigInt: {
        const auto n = text::leNumero(t, 0);
        // The separator is checked separately, so "12,0" is refused as an integer even though its
        // fraction is zero.
        if (!n || t.contains(text::kSeparadorDecimal))
            throw falha("um número inteiro válido");
        return Valor(*n);
    }
    case Tipo::Numeric: {
        const auto n = text::leNumero(t, escala);
        if (!n)
            throw falha("um valor numérico válido");
        return Valor(db::Decimal{*n, escala});
    }
    case Tipo::Float:
    case Tipo::Double: {
        // The number is read as a whole count of billionths and scaled back: "2,5" gives
        // 2500000000, and dividing by 1e9 gives 2.5.
        const auto n = text::leNumero(t, 9);
        if (!n)
            throw falha("um valor numérico válido");
        return Valor(double(*n) / 1e9);
    }
    case Tipo::Date: {
        const QDate d = text::leData(t);
        if (!d.isValid())
            throw falha("uma data válida");
        return Valor(d);
    }
    case Tipo::Time: {
        const QTime h = leHora(t);
        if (!h.isValid())
            throw falha("uma hora válida");
        return Valor(h);
    }
    case Tipo::Timestamp: {
        // The first blank separates date from time. Without one the time is midnight; with one,
        // the rest must be a valid time or the whole text is refused.
        const int espaco = int(t.indexOf(u' '));
        const QDate d = text::leData(espaco < 0 ? t : t.left(espaco));
        const QTime h = espaco < 0 ? QTime(0, 0) : leHora(t.mid(espaco + 1).trimmed());
        if (!d.isValid() || !h.isValid())
            throw falha("uma data e hora válida");
        return Valor(QDateTime(d, h));
    }
    case Tipo::Boolean: {
        // Upper-casing first makes "sim" and "Sim" equal to "SIM". Words outside the two lists
        // throw instead of counting as false.
        const QString u = t.toUpper();
        if (u == u"TRUE" || u == u"1" || u == u"S" || u == u"SIM")
            return Valor(true);
        if (u == u"FALSE" || u == u"0" || u == u"N" || u == u"NÃO" || u == u"NAO")
            return Valor(false);
        throw falha("um valor lógico válido");
    }
    default: return Valor(texto);
    }
}

// Applies the display format by the kind of the value; texts and logical values ignore it and
// appear as in textoDe().
QString exibicaoDe(const Valor &v, Tipo tipo, int escala, const QString &formato)
{
    if (formato.isEmpty() || v.ehNulo())
        return textoDe(v, tipo, escala);
    try {
        if (v.ehDecimal()) {
            const db::Decimal d = v.comoDecimal();
            return text::formataNumero(d.escalado, d.escala, formato);
        }
        if (v.ehInteiro())
            return text::formataNumero(v.inteiro(), 0, formato);
        // Reals are taken to nine decimals first, because formataNumero() works on a scaled whole
        // number.
        if (v.ehReal())
            return text::formataNumero(v.decimal(9).escalado, 9, formato);
    } catch (const std::invalid_argument &) {
        // A number format that is rejected falls back to the plain text, so a bad format does not
        // stop a grid from drawing.
        return textoDe(v, tipo, escala);
    }
    if (v.ehData())
        return v.data().toString(formato);
    if (v.ehDataHora())
        return v.dataHora().toString(formato);
    if (v.ehHora())
        return v.hora().toString(formato);
    return textoDe(v, tipo, escala);
}

int comparaValores(const Valor &a, const Valor &b)
{
    // Two nulls are equal, and a null comes before any value; past this line both sides have a
    // value.
    if (a.ehNulo() || b.ehNulo())
        return a.ehNulo() == b.ehNulo() ? 0 : a.ehNulo() ? -1 : 1;
    if (a.ehTexto() && b.ehTexto())
        return semBrancosFinais(a.texto()).compare(semBrancosFinais(b.texto()));
    const bool exatoA = a.ehInteiro() || a.ehDecimal() || a.ehLogico();
    const bool exatoB = b.ehInteiro() || b.ehDecimal() || b.ehLogico();
    if (exatoA && exatoB) {
        const db::Decimal x = a.comoDecimal(), y = b.comoDecimal();
        __int128 vx = x.escalado, vy = y.escalado;
        // Both sides are brought to the larger scale: 1.5 (15, scale 1) against 1.50 (150, scale
        // 2) becomes 150 against 150. The 128-bit type leaves room for the added zeros.
        for (int e = x.escala; e < y.escala; ++e) vx *= 10;
        for (int e = y.escala; e < x.escala; ++e) vy *= 10;
        return compara128(vx, vy);
    }
    // Once one side is a real, both are compared as doubles and exactness is lost; that is why the
    // exact case comes first.
    if ((exatoA || a.ehReal()) && (exatoB || b.ehReal())) {
        const double x = a.real(), y = b.real();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.ehHora() && b.ehHora())
        return a.hora() < b.hora() ? -1 : a.hora() > b.hora() ? 1 : 0;
    // A date and a date-time can be compared with each other, since both are taken as date-times.
    if ((a.ehData() || a.ehDataHora()) && (b.ehData() || b.ehDataHora())) {
        const QDateTime x = a.dataHora(), y = b.dataHora();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // Kinds with no common ground, such as a text and a number, are ordered by their text.
    return semBrancosFinais(a.texto()).compare(semBrancosFinais(b.texto()));
}

// ---------------------------------------------------------------- Campo

Campo::Campo(ConjuntoDados *c, const DefinicaoCampo &d, Natureza n)
    : m_conjunto(c), m_nome(d.nome), m_natureza(n)
{
    // m_nome must already be set, because aplica() uses it when no label is given.
    aplica(d);
}

// Each call overwrites label, tag, mask, format and the three flags, even with defaults. The
// required flag and the size change only when given, and the Declarado members record that they
// were.
void Campo::aplica(const DefinicaoCampo &d)
{
    rotulo = d.rotulo.isEmpty() ? m_nome : d.rotulo;
    tag = d.tag;
    if (d.obrigatorio) {
        obrigatorio = *d.obrigatorio;
        m_obrigatorioDeclarado = true;
    }
    mascara = d.mascara;
    formato = d.formato;
    if (d.tamanho) {
        m_tamanho = *d.tamanho;
        m_tamanhoDeclarado = true;
    }
    somenteLeitura = d.somenteLeitura;
    visivel = d.visivel;
    atualiza = d.atualiza;
}

bool Campo::ehTexto() const { return tipoTexto(m_tipo); }

bool Campo::ehNumero() const
{
    return tipoInteiro(m_tipo) || m_tipo == Tipo::Numeric || m_tipo == Tipo::Float || m_tipo == Tipo::Double;
}

Campo *Campo::campoEditado() const
{
    switch (m_natureza) {
    case Natureza::Dados: return const_cast<Campo *>(this);
    case Natureza::Calculado: return nullptr;
    case Natureza::Consulta: {
        // For the key list "A;B" the edited field is B, the last one; an empty list gives nullptr.
        const QStringList chaves = m_consulta.camposChave.split(u';', Qt::SkipEmptyParts);
        return chaves.isEmpty() ? nullptr : m_conjunto->procuraCampo(chaves.last().trimmed());
    }
    }
    return nullptr;
}

Valor Campo::valor() const
{
    // While a search key is being filled in, the value comes from the key buffer, not from a row.
    // A running calculation still reads the active row.
    if (m_conjunto->estado() == Estado::DefineChave && !m_conjunto->m_calculando)
        return m_conjunto->m_chaveBusca.value(m_indice);
    const Linha *l = m_conjunto->linhaAtiva();
    return l ? m_conjunto->valorNa(l, *this) : Valor();
}

void Campo::defineValor(const Valor &v) { m_conjunto->escreve(*this, v); }

// Reads from linhaAtual(), not the linhaAtiva() that valor() uses; with no row the result is null.
Valor Campo::valorAntigo() const
{
    const Linha *l = m_conjunto->linhaAtual();
    return l ? m_conjunto->valorAntigoNa(l, *this) : Valor();
}

QString Campo::comoTexto() const { return textoDe(valor(), m_tipo, m_escala); }

// leTexto() runs first, so text it refuses throws before the record is touched.
void Campo::defineTexto(const QString &texto) { defineValor(leTexto(texto, m_tipo, m_escala)); }

QString Campo::textoExibicao() const { return exibicaoDe(valor(), m_tipo, m_escala, formato); }

} // namespace vek::dataset
