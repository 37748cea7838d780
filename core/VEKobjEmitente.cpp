#include "core/VEKobjEmitente.h"

#include "core/URXFWUtils.h"
#include "core/VEKExceptions.h"

namespace {

// Longest text taken as a CPF; anything longer is a CNPJ.
constexpr int kTamanhoCpf = 11;

[[noreturn]] void recusa(int codigo, const QString &local)
{
    throw EObjetoInvalido(codigo, EObjetoInvalido::MontaOrigem(local));
}

} // namespace

void TEmitente::SetDescEmitente(const QString &valor)
{
    if (valor.size() > TamanhoMaximoDescEmitente)
        recusa(27, QStringLiteral("VEKobjEmitente - SetDescEmitente. -> "));
    m_DescEmitente = valor.toUpper();
}

void TEmitente::setCPfCNPJ(const QString &valor)
{
    // Emitters of type 0 carry the department's abbreviation instead of a
    // number; an emitter being filled in may have none yet.
    if (valor != SiglaDepartamento && !valor.isEmpty()) {
        if (valor.size() <= kTamanhoCpf) {
            if (!TURXUtils::ValidaCPF(valor))
                recusa(26, QStringLiteral("VEKobjEmitente - setCPfCNPJ \"ValidaCPF(Value)\". -> "));
        } else if (!TURXUtils::ValidaCNPJ(valor)) {
            recusa(26, QStringLiteral("VEKobjEmitente - setCPfCNPJ \"ValidaCNPJ(Value)\". -> "));
        }
    }
    m_CPfCNPJ = valor;
}

void TEmitente::setEmail(const QString &valor) { m_Email = valor.toLower(); }
void TEmitente::setDescUnidAdm(const QString &valor) { m_DescUnidAdm = valor.toUpper(); }
void TEmitente::setSiglaUnidAdm(const QString &valor) { m_SiglaUnidAdm = valor.toUpper(); }
void TEmitente::setMunicipioUnidAdm(const QString &valor) { m_MunicipioUnidAdm = valor.toUpper(); }

void TEmitente::setCpfResponsavel(const QString &valor)
{
    // Only a value of CPF length is checked; longer ones are stored as given.
    if (!valor.isEmpty() && valor.size() <= kTamanhoCpf && !TURXUtils::ValidaCPF(valor))
        recusa(32, QStringLiteral("VEKobjEmitente - setCpfResponsavel \"ValidaCPF(Value)\". -> "));
    m_CpfResponsavel = valor;
}
