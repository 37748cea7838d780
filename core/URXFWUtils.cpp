/*
 * Turns a database row into one canonical text and that text into a SHA-1 digest, and gathers
 * small shared helpers such as check digits, a file-system serial and temporary files. For the
 * digest, the fields are put in name order, written as text by column type, joined and hashed as
 * WIN1252 bytes; validation repeats this path and compares the result with the stored field. The
 * state kept here is a per-thread memory of the last column order. The version and name getters
 * read the installed log component, so they give empty or false results until one is installed.
 */
#include "URXFWUtils.h"
#include "platform/dialogs/MensagemStatus.h"
#include "log/ConfigApp.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/PastaPrograma.h"
#include "platform/text/Win1252.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <sys/statvfs.h>

using vek::db::Coluna;
using vek::db::Tipo;
using vek::db::Valor;

namespace {

// The field that stores the digest. It has to stay out of the hashed text, because a digest cannot
// cover itself.
const QString kCampoURXCRC = QStringLiteral("URXCRC");

// Order class of one upper-cased character in field names.
std::pair<int, uint> chaveOrdem(QChar c)
{
    // Pairs compare by class first and by character code second. In DATA_EMISSAO and DATAHORA the
    // fifth characters give {0, 0} and {3, 'H'}, so the underscore wins before the code of the
    // letter matters.
    const QChar m = c.toUpper();
    if (m == u'_')
        return {0, 0};
    if (m.isDigit())
        return {2, m.unicode()};
    if (m.isLetter())
        return {3, m.unicode()};
    return {1, m.unicode()};
}

// "#,##0.00" of a double without its separators: the sign, the integer digits
// and two decimals. The value is first written with 18 significant digits
// (what an 80-bit conversion of the double gives) and that decimal text is
// rounded half away from zero, so 2.675 (binary 2.67499999...) gives "267".
QString formaReal(double v)
{
    // NaN and infinity have no digits, so they must leave before the code below takes the buffer
    // apart by position.
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // The buffer holds one digit, a separator, 17 decimals and the exponent; buf + 2 steps over
    // the separator. 2500.75 is written as 2.50075...e+03, which gives the digits 250075... and
    // pos 4, so the first six digits are kept.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(v));
    QByteArray s;
    s.append(buf[0]);
    s.append(buf + 2, 17);
    int pos = std::atoi(std::strchr(buf, 'e') + 1) + 1; // digits before the point
    // Below 0.1 the missing zeros are put in front. 0.005 has exponent -3 and pos -2, so "00" is
    // prepended; the kept "00" is followed by a 5, becomes "01" and ends as "001".
    if (pos < 0) {
        s.prepend(QByteArray(-pos, '0'));
        pos = 0;
    }
    // The rounding reads the digit at pos + 2, so the text must reach that far; very large values
    // get zeros here.
    while (s.size() < pos + 3)
        s.append('0');
    QByteArray mantidos = s.left(pos + 2);
    if (s[pos + 2] >= '5') {
        // The carry runs left over the nines. 9.996 keeps "999", which turns into "000" and gets a
        // leading 1: "1000", that is 10 and 00.
        int i = mantidos.size() - 1;
        for (; i >= 0 && mantidos[i] == '9'; --i)
            mantidos[i] = '0';
        if (i >= 0)
            mantidos[i] = char(mantidos[i] + 1);
        else
            mantidos.prepend('1');
    }
    QByteArray inteiro = mantidos.left(mantidos.size() - 2);
    const QByteArray decimais = mantidos.right(2);
    while (inteiro.size() > 1 && inteiro[0] == '0')
        inteiro.remove(0, 1);
    if (inteiro.isEmpty())
        inteiro = "0";
    // A negative value that rounds to zero loses its sign, so -0.001 gives "000" like zero itself.
    const bool zero = inteiro == "0" && decimais == "00";
    return QString::fromLatin1((v < 0 && !zero ? "-" : "") + inteiro + decimais);
}

bool ehBlob(Tipo t) { return t == Tipo::Blob || t == Tipo::BlobTexto; }

// Accepts ASCII digits only, unlike QChar::isDigit. The CPF and CNPJ checks test the whole text
// first, so this throws for callers that use VerificaDVModulo11 directly.
int digito(QChar c)
{
    if (c < u'0' || c > u'9')
        throw std::invalid_argument(QStringLiteral("'%1' não é um valor inteiro válido").arg(c).toStdString());
    return c.unicode() - u'0';
}

// Check digit of the CPF rule: 11 minus the remainder, 0 below 2.
int dvCpf(int soma)
{
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

bool somenteDigitos(const QString &t)
{
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

QString TURXUtils::Apara(const QString &texto)
{
    // QString::trimmed is not a substitute: it would also remove a no-break space, which stays
    // here, and so change digests. A text of blanks alone ends with ini equal to fim and gives an
    // empty result.
    qsizetype ini = 0, fim = texto.size();
    while (ini < fim && texto[ini].unicode() <= 0x20)
        ++ini;
    while (fim > ini && texto[fim - 1].unicode() <= 0x20)
        --fim;
    return texto.mid(ini, fim - ini);
}

QString TURXUtils::Sha1Win1252(const QString &texto)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(vek::text::paraWin1252(texto), QCryptographicHash::Sha1).toHex().toUpper());
}

int TURXUtils::ComparaNomesCampos(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto ka = chaveOrdem(a[i]), kb = chaveOrdem(b[i]);
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString TURXUtils::FormaCanonica(const Coluna &coluna, const Valor &valor)
{
    switch (coluna.tipo) {
    case Tipo::VarChar:
    case Tipo::SmallInt:
    case Tipo::Integer:
    case Tipo::BigInt:
        return Apara(valor.texto());
    case Tipo::Float:
    case Tipo::Double:
        return formaReal(valor.ehNulo() ? 0.0 : valor.real());
    case Tipo::Date: {
        // An invalid date is treated like a null one, so both give the same fixed text; times
        // follow the same rule below.
        const QDate d = valor.ehNulo() ? QDate() : valor.data();
        return d.isValid() ? d.toString(QStringLiteral("ddMMyyyy")) : QStringLiteral("30121899");
    }
    case Tipo::Time: {
        const QTime t = valor.ehNulo() ? QTime() : valor.hora();
        return t.isValid() ? t.toString(QStringLiteral("HHmmss")) : QStringLiteral("000000");
    }
    case Tipo::Timestamp: {
        const QTime t = valor.ehNulo() ? QTime() : valor.dataHora().time();
        return t.isValid() ? t.toString(QStringLiteral("HHmmss")) : QStringLiteral("000000");
    }
    default:
        return {};
    }
}

QString TURXUtils::TextoCanonicoURXCRC(const TURXLinha &linha)
{
    // Values are fetched below by the position of their column, so lists of different lengths
    // would pair them wrongly or run past the end.
    if (linha.valores.size() != linha.colunas.size())
        throw std::invalid_argument("linha com valores e colunas em números diferentes");
    // The order of the last column list, kept: a table's rows share theirs.
    thread_local QStringList nomesOrdenados;
    thread_local QList<int> ordemGuardada;
    // The remembered order is reused only when the names match one by one in the same sequence.
    // Types and calculated flags do not affect the order and are read from the given row.
    bool mesma = nomesOrdenados.size() == linha.colunas.size();
    for (qsizetype i = 0; mesma && i < linha.colunas.size(); ++i)
        mesma = nomesOrdenados[i] == linha.colunas[i].nome;
    if (!mesma) {
        // Positions are sorted instead of columns, so one index still reaches the column, its
        // value and its flag. For COD, URXCRC, ANO the result is 2, 0, 1. The stable sort keeps
        // names that differ only in case in dataset order.
        QList<int> ordem(linha.colunas.size());
        std::iota(ordem.begin(), ordem.end(), 0);
        std::stable_sort(ordem.begin(), ordem.end(), [&](int a, int b) {
            return ComparaNomesCampos(linha.colunas[a].nome, linha.colunas[b].nome) < 0;
        });
        // Despite its name, this list keeps the dataset's order, because the next call compares it
        // with an unsorted column list.
        nomesOrdenados.clear();
        for (const Coluna &c : linha.colunas)
            nomesOrdenados << c.nome;
        ordemGuardada = ordem;
    }
    const QList<int> ordem = ordemGuardada;
    QString texto;
    for (int i : ordem) {
        const Coluna &c = linha.colunas[i];
        // A calculados list shorter than the row counts the remaining fields as data.
        if ((i < linha.calculados.size() && linha.calculados[i]) || c.nome == kCampoURXCRC || ehBlob(c.tipo))
            continue;
        texto += FormaCanonica(c, linha.valores[i]);
    }
    return texto;
}

QString TURXUtils::CalculaURXCRC(const TURXLinha &linha) { return Sha1Win1252(TextoCanonicoURXCRC(linha)); }

QString TURXUtils::CalculaURXCRC(const TURXRegistro &registro) { return CalculaURXCRC(registro.LinhaAtual()); }

bool TURXUtils::ValidaURXCRC(const TURXLinha &linha)
{
    for (int i = 0; i < linha.colunas.size() && i < linha.valores.size(); ++i)
        if (linha.colunas[i].nome.compare(kCampoURXCRC, Qt::CaseInsensitive) == 0)
            return linha.valores[i].texto() == CalculaURXCRC(linha);
    throw std::invalid_argument("campo URXCRC ausente da linha");
}

bool TURXUtils::ValidaURXCRC(const TURXRegistro &registro)
{
    // Tested before LinhaAtual is called, since that may throw on a closed dataset.
    if (!registro.Aberto()) {
        vek::dialogs::MessageDlg(QStringLiteral("Dataset ") + registro.NomeComponente() + QStringLiteral(" fechado."),
                                 vek::dialogs::Tipo::Erro, vek::dialogs::Ok);
        return false;
    }
    return ValidaURXCRC(registro.LinhaAtual());
}

bool TURXUtils::ValidaCPF(const QString &cpf)
{
    // Repeated digits need their own refusal: 11111111111 satisfies both check digits.
    if (cpf.size() != 11 || !somenteDigitos(cpf) || CaracteresIguais(cpf))
        return false;
    int d[11];
    for (int i = 0; i < 11; ++i)
        d[i] = digito(cpf[i]);
    int soma1 = 0, soma2 = 0;
    for (int i = 0; i < 9; ++i) {
        soma1 += d[i] * (10 - i);
        soma2 += d[i] * (11 - i);
    }
    // For 123456789 soma1 is 210, remainder 1, so the first digit is 0; soma2 is 255, remainder 2,
    // so the second is 9. The first check digit enters the second sum with weight 2.
    const int dv1 = dvCpf(soma1);
    const int dv2 = dvCpf(soma2 + dv1 * 2);
    return dv1 == d[9] && dv2 == d[10];
}

bool TURXUtils::ValidaCNPJ(const QString &cnpj)
{
    if (cnpj.size() != 14 || !somenteDigitos(cnpj) || CaracteresIguais(cnpj))
        return false;
    // The first call checks the 13th digit over the 12 before it, the second checks the 14th over
    // the 13 before it.
    return VerificaDVModulo11(cnpj.left(13), 9) && VerificaDVModulo11(cnpj, 9);
}

bool TURXUtils::VerificaDVModulo11(const QString &numero, int maiorPeso)
{
    if (numero.isEmpty())
        return false;
    // "1236" gives 3*2 + 2*3 + 1*4 = 16, remainder 5, digit 6, so it passes.
    int soma = 0, peso = 2;
    for (qsizetype i = numero.size() - 2; i >= 0; --i) {
        soma += digito(numero[i]) * peso;
        peso = peso < maiorPeso ? peso + 1 : 2;
    }
    const int r = soma % 11;
    const int dv = r < 2 ? 0 : 11 - r;
    return dv == digito(numero.back());
}

bool TURXUtils::CaracteresIguais(const QString &texto)
{
    return std::all_of(texto.begin(), texto.end(), [&](QChar c) { return c == texto.front(); });
}

QString TURXUtils::SomenteNumeros(const QString &texto)
{
    QString r;
    for (QChar c : texto)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

QString TURXUtils::RetornaNumeroHD(const QString &caminho)
{
    if (caminho.isEmpty()) {
        vek::dialogs::MessageBox(QStringLiteral("Não foi possível capturar HD ID\r\nCaminho vazio"),
                                 QStringLiteral("Número HD"));
        return {};
    }
    // The nearest existing folder: a path not yet created still names the
    // file system it will live on.
    QString alvo = QFileInfo(caminho).absoluteFilePath();
    while (!QFileInfo::exists(alvo)) {
        const QString acima = QFileInfo(alvo).path();
        // The parent of the root is the root itself; this test ends the climb there.
        if (acima == alvo)
            break;
        alvo = acima;
    }
    struct statvfs info {};
    quint32 serial = 0;
    if (::statvfs(QFile::encodeName(alvo).constData(), &info) == 0)
        serial = quint32(quint64(info.f_fsid) & 0xFFFFFFFFu);
    return QString::asprintf("%08X", serial);
}

QString TURXUtils::RetornaDiretorioTemp()
{
    const QString pasta = vek::sys::caminhoNaPasta(QStringLiteral("Temp")) + QLatin1Char('/');
    QDir().mkpath(pasta);
    return pasta;
}

void TURXUtils::LimpaDiretorio(const QString &pasta)
{
    if (pasta.isEmpty())
        return;
    // Canonical paths resolve links and "..", and are empty for a path that does not exist. The
    // "/" added in the test below keeps out the program folder itself and a sibling whose name
    // merely starts the same.
    const QString raiz = QFileInfo(vek::sys::pastaPrograma()).canonicalFilePath();
    const QString alvo = QFileInfo(QDir(vek::sys::pastaPrograma()).absoluteFilePath(pasta)).canonicalFilePath();
    // Only a folder below the program folder: the INI, the log and the
    // program itself live directly in it, and on this system any other
    // folder may belong to someone else.
    if (raiz.isEmpty() || alvo.isEmpty() || !alvo.startsWith(raiz + QLatin1Char('/')) || !QFileInfo(alvo).isDir())
        return;
    const QFileInfoList arquivos = QDir(alvo).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &a : arquivos)
        QFile::remove(a.absoluteFilePath());
}

void TURXUtils::SetConfigApp(TConfigApp *configApp) { vek::log::instala(configApp); }

QString TURXUtils::RetornaVersao()
{
    const TConfigApp *c = vek::log::atual();
    return c ? c->Versao() + c->Release() : QString();
}

QString TURXUtils::RetornaNomeSistema()
{
    const TConfigApp *c = vek::log::atual();
    return c ? c->NomeSistema() : QString();
}

QString TURXUtils::RetornaSiglaSistema()
{
    const TConfigApp *c = vek::log::atual();
    return c ? c->SiglaSistema() : QString();
}

bool TURXUtils::RetornaVersaoTeste()
{
    const TConfigApp *c = vek::log::atual();
    return c && c->VersaoTeste();
}

void TURXUtils::MostraMensagemStatus(const QString &texto) { vek::dialogs::mostraMensagemStatus(texto); }
