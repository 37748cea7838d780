/*
 * Holds the free routines the rest of the program calls for text, masks, check digits, typed
 * amounts, files, network tests and the Firebird catalog. They keep no state between calls: data
 * comes in as arguments, passes through small helpers in the unnamed namespaces and goes back as a
 * return value. Strict conversions throw through falhaInteiro, while the environment and catalog
 * tests catch, log and answer false. Several routines pump the Qt event queue, so other handlers
 * may run before they return. The digest and the catalog tests on the main connection depend on
 * the data module; the remaining ones work without it.
 */
#include "VEKUtils.h"
#include "VerificacaoURL.h"
#include "VEKDatamodulePrincipal.h"
#include "log/Log.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "platform/system/PastaPrograma.h"
#include "platform/text/FormatoBr.h"
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QSaveFile>
#include <QStorageInfo>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>

using vek::db::Valor;

namespace {

// Runs pending Qt events when an application object exists, so the callers also work in a process
// without one. Slots and timers can fire inside this call: a caller must not hold half-changed
// state across it.
void processaEventos()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Single exit for text that is not a number; the exception message quotes the offending text.
// Being noreturn, it lets digito and paraInteiro continue without a fallback value.
[[noreturn]] void falhaInteiro(const QString &texto)
{
    throw std::invalid_argument(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto).toStdString());
}

// Accepts ASCII 0 to 9 and throws for other characters, digits of other scripts included, so the
// check-digit sums cannot take in a wrong value.
int digito(QChar c)
{
    if (c < u'0' || c > u'9')
        falhaInteiro(QString(c));
    return c.unicode() - u'0';
}

// Integer text: blanks before it, an optional sign, digits (nothing after).
int paraInteiro(const QString &texto)
{
    // Leading blanks are skipped by hand, because the test for blanks further down would otherwise
    // refuse " 12".
    qsizetype i = 0;
    while (i < texto.size() && texto[i] == u' ')
        ++i;
    bool ok = false;
    const int v = texto.mid(i).toInt(&ok, 10);
    // toInt tolerates blanks at the end, so "12 " is refused by the second test. Values outside
    // the 32-bit int range fail through ok.
    if (!ok || texto.mid(i).contains(u' '))
        falhaInteiro(texto);
    return v;
}

// The mask characters that consume one character of the value. AplicaMascara does not check that
// the character fits the class: '0' takes a letter as readily as 'L' does.
bool ehCaractereMascara(QChar c)
{
    switch (c.unicode()) {
    case u'0': case u'9': case u'#': case u'L': case u'l': case u'A': case u'a': case u'C': case u'c':
        return true;
    default:
        return false;
    }
}

// ---- Scrambler alphabets: two pairs, all characters distinct. The 39th
// character of the second alphabet of the first pair has no partner. They
// cover upper-case letters, digits, the blank, ASCII symbols, the accented
// letters of Portuguese and the other keys of a Brazilian keyboard.
constexpr char16_t kAlfabeto1A[] = u"Å§®Ö]·MU\"\\ì*¨X@é~Ù%?È¡4´(óNZÕÜÑC`K ÚàR";
constexpr char16_t kAlfabeto1B[] = u"ïËÆ5òO2»_AÛ1©Ä³ä-ú'WIL¹íTè$#Ò/J:8Ã+Ô=3¤";
constexpr char16_t kAlfabeto2A[] = u"ûFDÇ.øÝµ¿,;Âê²{7ÀE<Sü|ôGª)«âÁÎVù¬Ïñ}";
constexpr char16_t kAlfabeto2B[] = u"åæá!>¢°ýÿÌÊØ[6ãë^öPîßQ£&9ÍçÉº0YÓ±õBH";
// EmbaralhaTexto uses an index found in one alphabet to read the other. Editing an alphabet must
// keep these lengths, or partners shift and text scrambled earlier no longer converts back.
static_assert(std::size(kAlfabeto1A) - 1 == 38 && std::size(kAlfabeto1B) - 1 == 39);
static_assert(std::size(kAlfabeto2A) - 1 == 36 && std::size(kAlfabeto2B) - 1 == 36);

// Characters an e-mail address may not hold ('*' appears twice).
constexpr char16_t kProibidosEmail[] =
    u"àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:\u2044\\|#$%&*§!()][{}<>\u02DC\u02C6\u00B4ªº+¹²³";
static_assert(std::size(kProibidosEmail) - 1 == 62);

// Position i of the number takes weight i, counted from the left. The array length is also the
// longest number somaPonderada accepts.
constexpr int kPesos43[] = {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 9, 8, 7,
                            6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
constexpr int kPesosDae[] = {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};

// Sum of digit times weight, aligned at the left: a short number uses the first weights, not the
// last. With kPesosDae, "12" gives 1*3 + 2*2 = 7. An empty number gives 0.
template <std::size_t N>
int somaPonderada(const QString &numero, const int (&pesos)[N])
{
    // The template takes N from the array, so this test keeps pesos[i] inside it whatever table is
    // passed.
    if (std::size_t(numero.size()) > N)
        throw std::invalid_argument(QStringLiteral("número com mais de %1 dígitos: %2").arg(N).arg(numero).toStdString());
    int soma = 0;
    for (qsizetype i = 0; i < numero.size(); ++i)
        soma += digito(numero[i]) * pesos[i];
    return soma;
}

// Compares whole path components, so "a/../b" is caught while a name such as "a..b" passes.
// Separators are brought to '/' first because Windows paths may use '\'.
bool temComponentePai(const QString &caminho)
{
    const QStringList partes = QDir::fromNativeSeparators(caminho).split(u'/');
    return partes.contains(QStringLiteral(".."));
}

// Little-endian read. The cast to quint8 comes first because a signed char of 0x80 or more would
// be sign-extended and set the upper bits. The caller must ensure that b holds four bytes from i
// on.
quint32 le32(const QByteArray &b, qsizetype i)
{
    return quint32(quint8(b[i])) | quint32(quint8(b[i + 1])) << 8 | quint32(quint8(b[i + 2])) << 16 |
           quint32(quint8(b[i + 3])) << 24;
}
quint16 le16(const QByteArray &b, qsizetype i) { return quint16(quint8(b[i]) | quint8(b[i + 1]) << 8); }
quint64 le64(const QByteArray &b, qsizetype i) { return quint64(le32(b, i)) | quint64(le32(b, i + 4)) << 32; }

// Gives an empty array when the seek fails and a shorter one at the end of the file, so a caller
// must compare the size before decoding fixed offsets.
QByteArray leEm(QFile &f, quint64 posicao, qint64 tamanho)
{
    if (!f.seek(qint64(posicao)))
        return {};
    return f.read(tamanho);
}

// The row loop of the catalog tests, whatever statement class runs it.
template <class Q>
bool temLinha(Q &q)
{
    // The statement must have its parameters defined before this point. One fetched row settles
    // the answer; the rest of the result is not read.
    q.executa();
    return q.proxima();
}

const QString kSqlCampoTabela = QStringLiteral(
    "SELECT RDB$RELATION_NAME, RDB$FIELD_NAME FROM RDB$RELATION_FIELDS "
    "WHERE RDB$FIELD_NAME = :campo AND RDB$RELATION_NAME = :tabela");
// RDB$RELATION_FIELDS has a row for each column, so a table gives as many rows as it has columns;
// temLinha needs just the first.
const QString kSqlTabela =
    QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :tabela");

// Turns a missing data module into an exception. The catalog tests call it inside their try block,
// so there it ends as a logged false instead of a null dereference.
TdmPrincipal &dmAtual()
{
    TdmPrincipal *dm = dmPrincipal();
    if (!dm)
        throw std::runtime_error("módulo de dados principal inexistente");
    return *dm;
}

// The system's proxy settings for each request (environment on Linux).
class ProxySistema : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &consulta) override
    {
        return systemProxyForQuery(consulta);
    }
};

} // namespace

// ---- Text and numbers ------------------------------------------------------

QString LimpaTexto(const QString &texto)
{
    // The steps depend on their order. Line breaks go before the double blanks are reduced, so "a
    // \r\n b" becomes "a  b" and then "a b". Reduction is a single pass: three blanks in a row
    // leave two.
    QString t = texto;
    t.replace(QChar(0x93), u'"', Qt::CaseInsensitive);
    t.replace(QChar(0x94), u'"', Qt::CaseInsensitive);
    t.remove(QChar(0x96), Qt::CaseInsensitive);
    t.remove(u'\r');
    t.remove(u'\n');
    t.replace(QStringLiteral("  "), QStringLiteral(" "));
    t.replace(QChar(0xB4), u'\'', Qt::CaseInsensitive);
    t.remove(QChar(0x1F));
    return TURXUtils::Apara(t);
}

// Works in two passes: the mask is split into its fields, then the first field is walked while v
// marks the next unread character of the value. The third field is split off but not used; missing
// characters show as blanks.
QString AplicaMascara(const QString &mascara, const QString &valor)
{
    // Fields split at ';' not escaped by '\'.
    QStringList campos{QString()};
    for (qsizetype i = 0; i < mascara.size(); ++i) {
        // The backslash is copied together with its character, so an escaped ';' does not split
        // the field and the second pass still sees the escape. A backslash at the very end falls
        // through to the last branch.
        if (mascara[i] == u'\\' && i + 1 < mascara.size()) {
            campos.last() += mascara[i];
            campos.last() += mascara[++i];
        } else if (mascara[i] == u';') {
            campos.append(QString());
        } else {
            campos.last() += mascara[i];
        }
    }
    const QString &m = campos[0];
    // Only a second field starting with '0' turns this off; a mask without that field counts as
    // saving literals.
    const bool salvaLiterais = campos.size() < 2 || !campos[1].startsWith(u'0');
    QString saida;
    qsizetype v = 0;
    int caixa = 0; // 1 upper, -1 lower
    for (qsizetype i = 0; i < m.size(); ++i) {
        const QChar c = m[i];
        if (c == u'!')
            continue;
        if (c == u'>') {
            caixa = (i + 1 < m.size() && m[i + 1] == u'<') ? (++i, 0) : 1;
            continue;
        }
        if (c == u'<') {
            caixa = -1;
            continue;
        }
        // A literal goes to the output without using up a mask position. An unescaped '_' shows as
        // a blank, and a final backslash with nothing after it stands for itself.
        if (c == u'\\' || !ehCaractereMascara(c)) {
            const QChar literal = c == u'\\' ? (i + 1 < m.size() ? m[++i] : c) : (c == u'_' ? u' ' : c);
            saida += literal;
            // When the value may carry its literals, a matching one is stepped over. With mask
            // "00/00" both "12/34" and "1234" therefore give "12/34". Without this the '/' would
            // land in a digit position.
            if (salvaLiterais && v < valor.size() && valor[v] == literal)
                ++v;
            continue;
        }
        // Reads past the end of the value become blanks, so the output keeps the mask's full
        // width: "123" under the CPF mask gives "123.   .   -  ".
        QChar x = v < valor.size() ? valor[v++] : QChar(u' ');
        if (caixa > 0)
            x = x.toUpper();
        else if (caixa < 0)
            x = x.toLower();
        saida += x;
    }
    return saida;
}

// The fixed masks all carry ";0": the value is expected as bare characters, such as "12345678901"
// for kind 0, which gives "123.456.789-01". A value that already has its dots would have them
// taken as digits.
QString FormataMascara(int tipo, const QString &texto)
{
    switch (tipo) {
    case 0: return AplicaMascara(QStringLiteral("000.000.000-00;0"), texto);
    case 1: return AplicaMascara(QStringLiteral("00.000.000/0000-00;0"), texto);
    case 2: return AplicaMascara(QStringLiteral("00000-000;0"), texto);
    case 3: return texto.isEmpty() ? QStringLiteral(" -- ") : texto;
    case 4: return AplicaMascara(QStringLiteral("R$ 000,000,000.0000;0"), texto);
    case 5: return AplicaMascara(QStringLiteral("000.000.000.0000;0"), texto);
    case 6: {
        // At least nine digits, grouped by thousands; the sign and any digit
        // beyond the ninth are kept (a fixed mask would drop them).
        const qint64 v = paraInteiro(texto);
        // v is 64 bits wide so that negating the lowest 32-bit integer does not overflow.
        QString digitos = QString::number(v < 0 ? -v : v).rightJustified(9, u'0');
        // Dots go in from the right, so the positions still to come stay valid. "000001234"
        // becomes "000001.234" and then "000.001.234"; i > 0 prevents a dot in front.
        for (qsizetype i = digitos.size() - 3; i > 0; i -= 3)
            digitos.insert(i, u'.');
        return v < 0 ? u'-' + digitos : digitos;
    }
    default: return {};
    }
}

QString PreencheZerosEsquerda(int valor, int largura)
{
    QString t = QString::number(valor);
    while (t.size() < largura)
        t.prepend(u'0');
    return t;
}

QString PreencheEsquerda(const QString &texto, const QString &preenchimento, int largura)
{
    if (texto.size() > largura)
        return texto.left(largura);
    // The length test above guarantees a repeat count of zero or more.
    return preenchimento.repeated(largura - texto.size()) + texto;
}

// Adds to resultado without clearing it, so successive calls gather digits in one string. The
// append is finished before events run, though a handler could still change the caller's string
// during the call.
void ExtraiNumeros(const QString &texto, QString &resultado)
{
    resultado += TURXUtils::SomenteNumeros(texto);
    processaEventos();
}

// Both ends are built as UTC from bare date and time, so the zone of momento and daylight saving
// do not shift the result. The integer division cuts towards zero: 1.5 seconds before the epoch
// gives -1.
qint64 ConverteDataHoraUnix(const QDateTime &momento)
{
    static const QDateTime epoca(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime parede(momento.date(), momento.time(), Qt::UTC);
    return epoca.msecsTo(parede) / 1000;
}

QString RetornaGUID()
{
    const QUuid id = QUuid::createUuid();
    return id.isNull() ? QString() : id.toString(QUuid::WithoutBraces).toUpper();
}

// ---- Check digits ------------------------------------------------------------

int CalculaDVModulo10(const QString &numero)
{
    // The products are written one after another as text so that a two-digit product counts as two
    // digits. For "78": 8*2 = 16 and 7*1 = 7 give "167", the sum is 14 and the check digit is 10 -
    // 4 = 6.
    QString produtos;
    int peso = 2;
    for (qsizetype i = numero.size() - 1; i >= 0; --i) {
        produtos += QString::number(digito(numero[i]) * peso);
        // Alternates 2 and 1 starting at the last digit, so zeros put in front of a number do not
        // change its check digit.
        peso = peso == 2 ? 1 : 2;
    }
    int soma = 0;
    for (QChar c : produtos)
        soma += c.unicode() - u'0';
    const int r = soma % 10;
    return r == 0 ? 0 : 10 - r;
}

QString AcrescentaDVModulo10(const QString &numero) { return numero + QString::number(CalculaDVModulo10(numero)); }

// Not interchangeable with the Dae variant: weights and the treatment of small remainders differ.
// For "12" the sum is 1*4 + 2*3 = 10, so 11 - 10 = 1 is appended, giving "121".
QString AcrescentaDVModulo11(const QString &numero)
{
    // The printed control code keeps "10" and "11" as two characters.
    return numero + QString::number(11 - somaPonderada(numero, kPesos43) % 11);
}

QString AcrescentaDVModulo11Dae(const QString &numero)
{
    const int r = somaPonderada(numero, kPesosDae) % 11;
    // Remainders 0 and 1 would give 11 and 10, two characters; mapping them to 1 and 0 keeps the
    // result exactly one digit longer than the input. "12" sums to 7 and becomes "124".
    const int dv = r == 0 ? 1 : r == 1 ? 0 : 11 - r;
    return numero + QString::number(dv);
}

// The order matters, since the second digit is computed over the first. The inner call adds one
// digit, so an input of 11 digits fills the 12 weights and a longer one throws.
QString AcrescentaDVsModulo10e11(const QString &numero) { return AcrescentaDVModulo11Dae(AcrescentaDVModulo10(numero)); }

// ---- Validation ---------------------------------------------------------------

bool ValidaEmail(const QString &email)
{
    if (email.size() < 8)
        return false;
    const qsizetype arroba = email.indexOf(u'@');
    if (arroba < 0 || email.indexOf(u'@', arroba + 1) >= 0)
        return false;
    if (!email.contains(u'.'))
        return false;
    const auto ponta = [](QChar c) { return c == u'.' || c == u'@'; };
    // Besides refusing a dot at either end, this guarantees that '@' is neither first nor last,
    // which keeps arroba - 1 and arroba + 1 within the text below.
    if (ponta(email.front()) || ponta(email.back()))
        return false;
    if (email[arroba + 1] == u'.' || email[arroba - 1] == u'.')
        return false;
    const QStringView proibidos(kProibidosEmail);
    return std::none_of(email.begin(), email.end(), [&](QChar c) { return proibidos.contains(c); });
}

bool ValidaPlaca(const QString &placa)
{
    // The text as typed, each character upper-cased on its own: upper-casing
    // the whole text can change its length ("ß" becomes "SS").
    if (placa.size() != 8)
        return false;
    QString p = placa;
    for (QChar &c : p)
        c = c.toUpper();
    const auto letra = [&](int i) { return p[i] >= u'A' && p[i] <= u'Z'; };
    const auto numero = [&](int i) { return p[i] >= u'0' && p[i] <= u'9'; };
    // Index 3, the separator, is left unchecked. "abc-1d23" passes: letters at 0, 1, 2 and 5,
    // digits at 4, 6 and 7.
    return letra(0) && letra(1) && letra(2) && letra(5) && numero(4) && numero(6) && numero(7);
}

// ---- Typing filters ------------------------------------------------------------

namespace {

// Amounts are handled as integers scaled by escala, so maximo counts the decimals too: 15 digits
// with scale 2 leave 13 before the comma. formato is the form while typing, formatoExibicao the
// grouped one.
struct RegraDigitacao {
    int maximo; // digits of the value
    int escala;
    QStringView formato;
    QStringView formatoExibicao;
};

// Quantidade is the fallback of the chain, so a kind added to the enum would silently get its
// rule. The views point at string literals, which outlive the returned struct.
RegraDigitacao regraDigitacao(TipoDigitacao tipo)
{
    return tipo == TipoDigitacao::Monetaria ? RegraDigitacao{15, 2, u"0.00", u"#,##0.00"}
           : tipo == TipoDigitacao::Peso    ? RegraDigitacao{13, 2, u"0.00", u"#,##0.00"}
                                            : RegraDigitacao{17, 4, u"0.0000", u"#,##0.0000"};
}

// Digits of the amount a text holds, leading zeros aside.
qsizetype digitosValor(const QString &texto)
{
    const QString digitos = TURXUtils::SomenteNumeros(texto);
    qsizetype zeros = 0;
    while (zeros < digitos.size() && digitos[zeros] == u'0')
        ++zeros;
    return digitos.size() - zeros;
}

} // namespace

// Strictly less, because the question is whether there is room for one more digit. "0,12" counts
// as two digits.
bool CabeDigito(TipoDigitacao tipo, const QString &texto)
{
    return digitosValor(texto) < regraDigitacao(tipo).maximo;
}

QString MaximoDigitacao(TipoDigitacao tipo)
{
    const RegraDigitacao regra = regraDigitacao(tipo);
    // Builds a row of nines as the scaled integer; the longest rule, 17 digits, stays well within
    // 64 bits.
    qint64 maximo = 0;
    for (int i = 0; i < regra.maximo; ++i)
        maximo = maximo * 10 + 9;
    return vek::text::formataNumero(maximo, regra.escala, regra.formatoExibicao);
}

int CasasDigitacao(TipoDigitacao tipo) { return regraDigitacao(tipo).escala; }

// Treats the text as a row of digits with the comma at a fixed place: the key joins at the right
// and the whole is formatted again. The caller's text is left untouched.
std::optional<QString> TextoDigitado(TipoDigitacao tipo, const QString &texto, QChar tecla)
{
    const RegraDigitacao regra = regraDigitacao(tipo);
    const bool ehDigito = tecla >= u'0' && tecla <= u'9';
    if (!ehDigito && tecla != kTeclaRetrocesso)
        return std::nullopt;
    const QString aparado = TURXUtils::Apara(texto);
    // Counted in digits, so that the grouped form a box shows after leaving
    // ("1.234,56") takes as many as the form typed ("1234,56").
    if (ehDigito && !CabeDigito(tipo, aparado))
        return std::nullopt;
    // The leading zero keeps the string non-empty for toLongLong. Typing 3 after "0,12" makes
    // "00123", read as 123 and shown as "1,23".
    QString trabalho = QStringLiteral("0") + TURXUtils::SomenteNumeros(aparado + tecla);
    // Backspace is not a digit, so SomenteNumeros has dropped it and the last real digit goes:
    // "1,23" becomes "0123", then "012", shown as "0,12". On an empty text the chop takes the
    // added zero, hence the test for an empty string after it.
    if (tecla == kTeclaRetrocesso)
        trabalho.chop(1);
    if (trabalho.isEmpty())
        trabalho = QStringLiteral("0");
    bool ok = false;
    const qint64 valor = trabalho.toLongLong(&ok);
    if (!ok)
        falhaInteiro(trabalho);
    return vek::text::formataNumero(valor, regra.escala, regra.formato);
}

// Unlike TextoDigitado, reads the separators as written instead of shifting digits in from the
// right. It refuses rather than adjusts: a text that would change in value gives nullopt.
std::optional<QString> TextoColado(TipoDigitacao tipo, const QString &colado)
{
    const RegraDigitacao regra = regraDigitacao(tipo);
    const QString t = colado.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Digits and the two separators only: a sign, letters, an exponent or
    // blanks inside make another number of it.
    for (QChar c : t)
        if (!(c >= u'0' && c <= u'9') && c != u'.' && c != u',')
            return std::nullopt;
    // Decimals beyond the kind's would be rounded away: only zeros may go.
    if (const qsizetype virgula = t.indexOf(u','); virgula >= 0) {
        // mid past the end gives an empty string, so a text with fewer decimals passes. For money
        // "1,500" leaves "0" and is accepted, while "1,505" leaves "5" and is refused.
        const QString alem = t.mid(virgula + 1 + regra.escala);
        for (QChar c : alem)
            if (c != u'0')
                return std::nullopt;
    }
    const std::optional<qint64> valor = vek::text::leNumero(t, regra.escala);
    if (!valor || *valor < 0)
        return std::nullopt;
    // The scaled value is measured, so decimals the text left out count as well: "5" pasted as
    // money is 500, three digits.
    const QString digitos = QString::number(*valor);
    if (*valor != 0 && digitos.size() > regra.maximo)
        return std::nullopt;
    return vek::text::formataNumero(*valor, regra.escala, regra.formato);
}

// ---- Environment and files ------------------------------------------------------

QString RetornaIPLocal() { return vek::sys::ipMaquina(); }

// Judges a list handed in, without querying the system. An interface that is down, not running or
// loopback is skipped whatever addresses it has; one usable address elsewhere is enough.
bool HaConexaoRede(const QList<vek::sys::InterfaceRede> &interfaces)
{
    for (const auto &i : interfaces) {
        const auto f = i.flags;
        if (!f.testFlag(QNetworkInterface::IsUp) || !f.testFlag(QNetworkInterface::IsRunning) ||
            f.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QHostAddress &e : i.enderecos)
            if (!e.isLoopback() && !e.isNull())
                return true;
    }
    return false;
}

// Looks at the state of local interfaces and sends nothing, so true means a network is attached,
// not that a remote host answers. VerificaURLDisponivel is the test that makes a request.
bool ExisteConexaoInternet()
{
    bool conectado = false;
    try {
        QList<vek::sys::InterfaceRede> interfaces;
        for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
            vek::sys::InterfaceRede r{i.flags(), {}};
            for (const QNetworkAddressEntry &e : i.addressEntries())
                r.enderecos.append(e.ip());
            interfaces.append(r);
        }
        conectado = HaConexaoRede(interfaces);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{4B0E2E65-3C8D-4F0A-9B7C-1D6A2F5E8C31}", e);
        conectado = false;
    }
    // Placed after the catch so that events are processed on the failure path too.
    processaEventos();
    return conectado;
}

QString MontaURLVerificacao(const QString &endereco, bool seguro)
{
    const QString prefixo = seguro ? QStringLiteral("https://") : QStringLiteral("http://");
    return endereco.toLower().contains(prefixo) ? endereco : prefixo + endereco;
}

// Keeps just the yes or no of vek::verificaURL; call that one to learn the host or the reason a
// certificate was refused.
bool VerificaURLDisponivel(const QString &endereco, bool seguro, int tempoLimiteMs)
{
    return vek::verificaURL(endereco, seguro, tempoLimiteMs).disponivel;
}

// Blocks the caller until the reply finishes, while its event loop goes on serving the rest of the
// application. User input and timers are thus handled during the wait, and a handler could call in
// here again.
vek::ResultadoURL vek::verificaURL(const QString &endereco, bool seguro, int tempoLimiteMs)
{
    ResultadoURL r;
    const QUrl url(MontaURLVerificacao(endereco, seguro), QUrl::StrictMode);
    // Returns the default result, without a host, before any network object is created.
    if (!url.isValid() || url.host().isEmpty())
        return r;
    r.host = url.host();
    QNetworkAccessManager rede;
    // The manager takes ownership of the factory, so there is no delete here.
    rede.setProxyFactory(new ProxySistema);
    rede.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest pedido(url);
    pedido.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("InetURL:/1.0"));
    pedido.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The limit also ends the wait below: when no data moves for that long, Qt aborts the transfer
    // and emits finished.
    pedido.setTransferTimeout(tempoLimiteMs);
    // Declared after rede so that the reply is destroyed before the manager it came from.
    std::unique_ptr<QNetworkReply> resposta(rede.get(pedido));
    QStringList errosTls;
    // The errors are recorded but not ignored, so Qt still refuses the connection. Calling
    // ignoreSslErrors here would turn a refused certificate into an accepted one.
    QObject::connect(resposta.get(), &QNetworkReply::sslErrors, resposta.get(), [&errosTls](const QList<QSslError> &erros) {
        for (const QSslError &e : erros)
            errosTls << e.errorString();
    });
    // A reply that is already finished will not emit the signal again, and waiting for it would
    // hang.
    if (!resposta->isFinished()) {
        QEventLoop laco;
        QObject::connect(resposta.get(), &QNetworkReply::finished, &laco, &QEventLoop::quit);
        laco.exec();
    }
    if (!errosTls.isEmpty() || resposta->error() == QNetworkReply::SslHandshakeFailedError) {
        // Without this line a refused certificate looked like any network
        // failure, and the user's message could not name it.
        const QString motivo = errosTls.isEmpty() ? resposta->errorString() : errosTls.join(QStringLiteral("; "));
        VEK_LOG_ERRO("{6E0B3C57-2A9D-4F81-B6C4-8D1E5A7F9C20}",
                     QStringLiteral("Certificado HTTPS recusado por %1: %2").arg(url.host(), motivo));
        r.certificadoRecusado = motivo;
    }
    // Without an HTTP answer the attribute is an invalid variant and toInt gives 0, so network
    // failures end as not available without a separate test.
    const int status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.disponivel = status == 200 || status == 302;
    return r;
}

QString RetornaDiretorioArquivamento(bool arquivado, int tipo, const QDate &hoje)
{
    const QString base = arquivado ? QStringLiteral("ARQUIVADOS") : QStringLiteral("ARQUIVOS_DIVERSOS");
    const QString sub = tipo == 0 ? QStringLiteral("PDF") : tipo == 1 ? QStringLiteral("XML")
                                                                       : QStringLiteral("TIPO_DESCONHECIDO");
    const QString pasta = vek::sys::caminhoNaPasta(base + u'/' + sub + u'/' + hoje.toString(QStringLiteral("yyyyMMdd")));
    QDir().mkpath(pasta);
    return pasta;
}

void ExcluiDiretorio(const QString &pasta)
{
    // The empty path must be stopped here: QDir takes it as the current folder, whose files would
    // then be deleted.
    if (pasta.isEmpty() || temComponentePai(pasta))
        return;
    QDir dir(pasta);
    if (!dir.exists())
        return;
    // Subfolders are not entered. One of them, or a file that could not be removed, makes the
    // emptiness test below fail and the folder stays.
    for (const QFileInfo &a : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QFile::remove(a.absoluteFilePath());
    if (dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QDir().rmdir(dir.absolutePath());
}

qint64 RetornaTamanhoArquivo(const QString &arquivo)
{
    // A relative name is resolved against the process's current folder, not the program's folder.
    const QFileInfo nome(QDir::current().absoluteFilePath(arquivo));
    const QString padrao = nome.fileName();
    if (padrao.contains(u'*') || padrao.contains(u'?')) {
        const QFileInfoList achados = QDir(nome.path()).entryInfoList(
            QStringList{padrao}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        // entryInfoList sorts by name, so with several matches the size is that of the first name
        // in that order, not of the newest or largest file.
        return achados.isEmpty() ? -1 : achados.first().size();
    }
    return nome.isFile() ? nome.size() : -1;
}

// The factor of two leaves room for as much again as was asked: with 1000 bytes free, 500 passes
// and 501 does not.
bool ExisteEspacoLivre(const QString &pasta, qint64 bytes)
{
    try {
        const QStorageInfo volume(pasta);
        if (!volume.isValid() || !volume.isReady())
            throw std::runtime_error(
                QStringLiteral("Não foi possível obter o espaço livre de %1").arg(pasta).toStdString());
        // free >= 2 * bytes, without overflowing the product.
        return bytes <= volume.bytesAvailable() / 2;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{9D3A6C1E-52F4-4E8B-A7D0-3B18C6E4F275}", e);
        return false;
    }
}

// Checks structure without decompressing: it finds the end record, follows it to the central
// directory and tests the signature there. Entry contents and their checksums are not read.
bool ArquivoZipValido(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 tamanho = f.size();
    constexpr qint64 kFimRegistro = 22;
    if (tamanho < kFimRegistro)
        return false;
    // The end record has 22 fixed bytes and a comment of up to 65535, so it must begin within this
    // tail; a large archive is not read whole.
    const qint64 inicio = std::max<qint64>(0, tamanho - (kFimRegistro + 0xFFFF));
    const QByteArray cauda = leEm(f, quint64(inicio), tamanho - inicio);
    // Searches backwards because the record sits at the end of the file. A signature whose comment
    // length would run past the end is taken for chance bytes and the search goes on.
    for (qsizetype i = cauda.size() - kFimRegistro; i >= 0; --i) {
        if (le32(cauda, i) != 0x06054B50u || i + kFimRegistro + le16(cauda, i + 20) > cauda.size())
            continue;
        const qint64 posFim = inicio + i;
        quint64 entradas = le16(cauda, i + 10);
        quint64 tamDiretorio = le32(cauda, i + 12);
        quint64 posDiretorio = le32(cauda, i + 16);
        // These filled-up values are the zip format's sign that the real figure did not fit in its
        // 16 or 32 bits.
        if (posDiretorio == 0xFFFFFFFFu || tamDiretorio == 0xFFFFFFFFu || entradas == 0xFFFF) {
            // Zip64: a locator right before the end record points at the
            // 64-bit end record holding the real figures.
            if (posFim < 20)
                return false;
            const QByteArray localizador = leEm(f, quint64(posFim - 20), 20);
            if (localizador.size() != 20 || le32(localizador, 0) != 0x07064B50u)
                return false;
            // An offset outside the file gives a short or empty read, which the size test below
            // turns into false.
            const QByteArray fim64 = leEm(f, le64(localizador, 8), 56);
            if (fim64.size() != 56 || le32(fim64, 0) != 0x06064B50u)
                return false;
            entradas = le64(fim64, 32);
            tamDiretorio = le64(fim64, 40);
            posDiretorio = le64(fim64, 48);
        }
        // The directory has to end at or before the end record; a truncated or shifted archive
        // fails here.
        if (posDiretorio + tamDiretorio > quint64(posFim))
            return false;
        // An empty archive is valid but has no directory entry whose signature could be read, so
        // it is settled by its size of zero.
        if (entradas == 0)
            return tamDiretorio == 0;
        const QByteArray assinatura = leEm(f, posDiretorio, 4);
        return assinatura.size() == 4 && le32(assinatura, 0) == 0x02014B50u;
    }
    return false;
}

namespace {
// Input and output may be the same buffer, since a byte is read before its place is written.
// Position 0 has key 0xE3: 0x41 inverts to 0xBE and becomes 0x5D, and 0x5D returns to 0x41 by the
// same steps. The constant has 16 bits, so from position 16 to 31 the key is zero and the byte is
// just inverted.
void transformaBackup(const quint8 *e, quint8 *s, qsizetype n)
{
    // The key repeats every 32 bytes: a table of it, and raw pointers.
    quint8 chaves[32];
    for (int i = 0; i < 32; ++i)
        chaves[i] = quint8((quint32(kConstanteBackup) >> i) & 0xFF);
    for (qsizetype i = 0; i < n; ++i)
        s[i] = quint8(~e[i]) ^ chaves[i & 31];
}
} // namespace

QByteArray TransformaBytesBackup(const QByteArray &dados)
{
    // Left uninitialized because the transform writes all dados.size() bytes.
    QByteArray saida(dados.size(), Qt::Uninitialized);
    transformaBackup(reinterpret_cast<const quint8 *>(dados.constData()), reinterpret_cast<quint8 *>(saida.data()),
                     dados.size());
    return saida;
}

void TransformaBytesBackupNoLugar(QByteArray &dados)
{
    // The non-const data() detaches a shared QByteArray first, so other copies of it keep their
    // bytes.
    auto *p = reinterpret_cast<quint8 *>(dados.data());
    transformaBackup(p, p, dados.size());
}

void TransformaArquivoBackup(const QString &origem, const QString &destino)
{
    QFile entrada(origem);
    if (!entrada.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Não foi possível abrir %1: %2").arg(origem, entrada.errorString()).toStdString());
    // The whole file is held in memory, and the input is closed before the output is opened; this
    // is what allows origem and destino to be the same file.
    const QByteArray dados = entrada.readAll();
    if (entrada.error() != QFileDevice::NoError)
        throw std::runtime_error(
            QStringLiteral("Não foi possível ler %1: %2").arg(origem, entrada.errorString()).toStdString());
    entrada.close();
    // Written beside the target and renamed over it at the end: a failure
    // half-way leaves the original backup file intact.
    QSaveFile saida(destino);
    // The target changes at commit. If an earlier step fails, the exception leaves the scope and
    // QSaveFile discards its temporary file.
    if (!saida.open(QIODevice::WriteOnly) || saida.write(TransformaBytesBackup(dados)) != dados.size() ||
        !saida.commit())
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar %1: %2").arg(destino, saida.errorString()).toStdString());
}

// ---- Database catalog ------------------------------------------------------------

bool ExisteCampoTabela(const QString &campo, const QString &tabela)
{
    processaEventos();
    try {
        ConsultaPrincipal q(dmAtual(), kSqlCampoTabela);
        q.define(QStringLiteral("campo"), campo.toUpper()).define(QStringLiteral("tabela"), tabela.toUpper());
        return temLinha(q);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{E3C5A2B8-7F14-4D69-8A0B-C2D94E61F7A3}", e);
        return false;
    }
}

bool ExisteTabela(const QString &tabela)
{
    processaEventos();
    try {
        ConsultaPrincipal q(dmAtual(), kSqlTabela);
        q.define(QStringLiteral("tabela"), tabela.toUpper());
        return temLinha(q);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{61A7F0D2-9B3E-4C85-B6E1-0F4D8A2C7B59}", e);
        return false;
    }
}

bool ExisteCampoTabela(const QString &campo, const QString &tabela, vek::db::Conexao &conexao)
{
    processaEventos();
    try {
        // The transaction is declared before the statement that uses it, so the statement is
        // destroyed first.
        auto t = conexao.iniciaTransacao();
        vek::db::Consulta q(*t, kSqlCampoTabela);
        q.define(QStringLiteral("campo"), campo.toUpper()).define(QStringLiteral("tabela"), tabela.toUpper());
        return temLinha(q);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{E3C5A2B8-7F14-4D69-8A0B-C2D94E61F7A3}", e);
        return false;
    }
}

bool ExisteTabela(const QString &tabela, vek::db::Conexao &conexao)
{
    processaEventos();
    try {
        auto t = conexao.iniciaTransacao();
        vek::db::Consulta q(*t, kSqlTabela);
        q.define(QStringLiteral("tabela"), tabela.toUpper());
        return temLinha(q);
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{61A7F0D2-9B3E-4C85-B6E1-0F4D8A2C7B59}", e);
        return false;
    }
}

// ---- Scrambler and the PARAMETROS digest ----------------------------------------

QString EmbaralhaTexto(const QString &texto)
{
    QString maiusculo = texto;
    for (QChar &c : maiusculo)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    static const QStringView pares[2][2] = {{kAlfabeto1A, kAlfabeto1B}, {kAlfabeto2A, kAlfabeto2B}};
    QString saida;
    for (QChar c : TURXUtils::Apara(maiusculo)) {
        for (const auto &par : pares) {
            // Looks in both halves of a pair, which makes the swap work in either direction. Since
            // the characters are distinct, the first hit is final.
            qsizetype i = par[0].indexOf(c);
            if (i >= 0) {
                saida += par[1][i];
                break;
            }
            i = par[1].indexOf(c);
            if (i >= 0) {
                // The alphabet without a partner at this index adds nothing; the break still ends
                // the search, so the character is dropped.
                if (i < par[0].size())
                    saida += par[0][i];
                break;
            }
        }
    }
    return saida;
}

// Row order changes the digest, so the rows must arrive sorted by CAMPO. The loop stops at the
// shorter of the two lists, columns or values.
QString CalculaURXCRCParametros(const QList<TURXLinha> &linhas)
{
    QString texto;
    for (const TURXLinha &linha : linhas) {
        QString corrente;
        for (int i = 0; i < linha.colunas.size() && i < linha.valores.size(); ++i) {
            const vek::db::Coluna &coluna = linha.colunas[i];
            const Valor &valor = linha.valores[i];
            // The digest's own row is left out.
            if (coluna.nome.compare(u"CAMPO", Qt::CaseInsensitive) == 0 && valor.texto() == u"URXCRC")
                break;
            // corrente grows across the row and is written out after each column. A row with CAMPO
            // "A" and VALOR "1" thus adds the lines "A" and "A1". The break above leaves nothing
            // of the digest's own row as long as CAMPO is its first column.
            corrente += TURXUtils::FormaCanonica(coluna, valor);
            texto += corrente + QStringLiteral("\r\n");
        }
    }
    return TURXUtils::Sha1Win1252(texto);
}

QString CalculaURXCRCParametros(TdmPrincipal &dm)
{
    // CAMPO must come first in the table for the digest to have its usual form, since SELECT *
    // gives the columns in table order.
    ConsultaPrincipal q(dm, QStringLiteral("SELECT * FROM PARAMETROS ORDER BY CAMPO"));
    q.executa();
    QList<TURXLinha> linhas;
    while (q.proxima())
        linhas.append(TURXLinha::daConsulta(q));
    return CalculaURXCRCParametros(linhas);
}
