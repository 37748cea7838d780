/*
 * Makes and checks the stored form of a password, "prefix$iterations$salt$digest" with the last
 * two in base64. gera() and confere() share deriva(), which reaches libcrypto through pointers
 * that cripto() fills at first use. Iterations and salt travel inside the stored text, so values
 * made under another defineIteracoes setting still verify. Unhashed values, told apart by
 * legada(), are compared directly.
 */
#include "HashSenha.h"
#include <QByteArray>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/macros.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>
#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace vek::senha {

namespace {

// libcrypto is opened at the first hash, not with the program: nothing up to
// the login window needs it, and loading it with the program delayed that
// window by a few milliseconds.
struct Cripto {
    // The types come from the OpenSSL declarations, so calls are checked by the compiler although
    // the functions are looked up at run time.
    decltype(&PKCS5_PBKDF2_HMAC) pbkdf2 = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&RAND_bytes) aleatorios = nullptr;
    decltype(&CRYPTO_memcmp) compara = nullptr;
};

template <typename F>
void resolve(void *biblioteca, const char *nome, F &funcao)
{
    funcao = reinterpret_cast<F>(::dlsym(biblioteca, nome));
    if (!funcao)
        throw std::runtime_error(std::string("biblioteca de criptografia incompleta (") + nome + ")");
}

// A failed load throws, and the next hash tries again.
const Cripto &cripto()
{
    // A local static is initialised once even when several threads arrive together, so the library
    // is resolved a single time.
    static const Cripto c = [] {
        // The number in the name comes from the headers compiled against, so the library opened
        // fits the types declared in Cripto.
        constexpr const char *kBiblioteca = "libcrypto.so." OPENSSL_MSTR(OPENSSL_SHLIB_VERSION);
        void *biblioteca = ::dlopen(kBiblioteca, RTLD_NOW | RTLD_LOCAL);
        if (!biblioteca) {
            const char *erro = ::dlerror();
            throw std::runtime_error(std::string("biblioteca de criptografia indisponível (") +
                                     (erro ? erro : kBiblioteca) + ")");
        }
        // Never closed: the process keeps it once it is needed.
        Cripto r;
        resolve(biblioteca, "PKCS5_PBKDF2_HMAC", r.pbkdf2);
        resolve(biblioteca, "EVP_sha256", r.sha256);
        resolve(biblioteca, "RAND_bytes", r.aleatorios);
        resolve(biblioteca, "CRYPTO_memcmp", r.compara);
        return r;
    }();
    return c;
}

const QString kPrefixo = QStringLiteral("PBKDF2-SHA256");
// Begins with the whole of kPrefixo; legada() relies on that to recognise both forms with one
// test.
const QString kPrefixoProvisoria = QStringLiteral("PBKDF2-SHA256-T");
constexpr int kTamanhoSal = 16;
constexpr int kTamanhoDigest = 32;
// Bounds both defineIteracoes and the count read from a stored value, so a damaged row cannot keep
// a login computing without limit.
constexpr int kMaximoIteracoes = 10'000'000;
int g_iteracoes = 600'000;

QByteArray aleatorios(int n)
{
    QByteArray b(n, '\0');
    // Anything but 1 means failure; going on would hand out the zero-filled buffer as if it were
    // random.
    if (cripto().aleatorios(reinterpret_cast<unsigned char *>(b.data()), n) != 1)
        throw std::runtime_error("gerador aleatório indisponível");
    return b;
}

// Equal text, salt and count must give equal bytes for confere() to work, so changing the UTF-8
// encoding, the hash or the length would invalidate stored values.
QByteArray deriva(const QString &embaralhada, const QByteArray &sal, int iteracoes)
{
    const QByteArray texto = embaralhada.toUtf8();
    QByteArray saida(kTamanhoDigest, '\0');
    const Cripto &c = cripto();
    if (c.pbkdf2(texto.constData(), int(texto.size()), reinterpret_cast<const unsigned char *>(sal.constData()),
                 int(sal.size()), iteracoes, c.sha256(), kTamanhoDigest,
                 reinterpret_cast<unsigned char *>(saida.data())) != 1)
        throw std::runtime_error("falha ao calcular o hash da senha");
    return saida;
}

} // namespace

int iteracoes() { return g_iteracoes; }
// Out-of-range values are clamped (0 becomes 1), and only later calls of gera() are affected.
void defineIteracoes(int n) { g_iteracoes = qBound(1, n, kMaximoIteracoes); }

QString gera(const QString &embaralhada, bool provisoria)
{
    // A new salt per call makes the same password give a different text each time: compare with
    // confere(), not with ==.
    const QByteArray sal = aleatorios(kTamanhoSal);
    const QByteArray digest = deriva(embaralhada, sal, g_iteracoes);
    return QStringList{provisoria ? kPrefixoProvisoria : kPrefixo, QString::number(g_iteracoes),
                       QString::fromLatin1(sal.toBase64()), QString::fromLatin1(digest.toBase64())}
        .join(QLatin1Char('$'));
}

bool confere(const QString &embaralhada, const QString &armazenada)
{
    if (legada(armazenada)) {
        // A database of an earlier version, not upgraded yet, holds the
        // scrambled text itself: its users must still log in so that the
        // server can upgrade it (which replaces the value by its hash).
        const QByteArray a = embaralhada.toUtf8(), b = armazenada.trimmed().toUtf8();
        // CRYPTO_memcmp needs equal lengths, hence the size test before it; its time does not
        // depend on where the texts differ. An empty text never matches.
        return !a.isEmpty() && a.size() == b.size() && cripto().compara(a.constData(), b.constData(), size_t(a.size())) == 0;
    }
    const QStringList partes = armazenada.trimmed().split(QLatin1Char('$'));
    // Base64 has no "$", so a well-formed value splits into exactly four parts.
    if (partes.size() != 4 || (partes[0] != kPrefixo && partes[0] != kPrefixoProvisoria))
        return false;
    bool ok = false;
    const int n = partes[1].toInt(&ok);
    if (!ok || n < 1 || n > kMaximoIteracoes)
        return false;
    const QByteArray sal = QByteArray::fromBase64(partes[2].toLatin1());
    const QByteArray esperado = QByteArray::fromBase64(partes[3].toLatin1());
    // The comparison below reads kTamanhoDigest bytes, so a shorter digest must be refused here.
    if (sal.isEmpty() || esperado.size() != kTamanhoDigest)
        return false;
    // Uses the count stored with the value, not g_iteracoes.
    const QByteArray obtido = deriva(embaralhada, sal, n);
    return cripto().compara(obtido.constData(), esperado.constData(), kTamanhoDigest) == 0;
}

// Empty and "*" are not legacy: in confere() they fail the four-part test, so no password matches
// them.
bool legada(const QString &armazenada)
{
    const QString v = armazenada.trimmed();
    return !v.isEmpty() && v != QLatin1String("*") && !v.startsWith(QLatin1String("PBKDF2-SHA256"));
}

bool provisoria(const QString &armazenada)
{
    return armazenada.trimmed().startsWith(kPrefixoProvisoria + QLatin1Char('$'));
}

QString geraProvisoria()
{
    static const QString alfabeto = QStringLiteral("23456789ABCDEFGHJKLMNPQRSTUVWXYZ"); // 32 symbols
    const QByteArray bytes = aleatorios(8);
    QString s;
    // 256 is a multiple of 32, so every symbol is equally likely: byte 200 gives 200 % 32 = 8,
    // "A". The cast matters because char may be signed and a negative index would result.
    for (char b : bytes)
        s += alfabeto.at(static_cast<unsigned char>(b) % 32);
    return s;
}

} // namespace vek::senha
