// The library itself: deliberately free of Qt and of the program's code, so
// that it stays a small file of its own that any build can swap.
#include "DllInscE32.h"
#include <cstring>

namespace {

bool ehDigito(char c) { return c >= '0' && c <= '9'; }

int consisteQK(const char *inscricao)
{
    if (std::strlen(inscricao) != 9)
        return InscricaoMalFormada;
    for (int i = 0; i < 9; ++i)
        if (!ehDigito(inscricao[i]))
            return InscricaoMalFormada;
    int soma = 0;
    for (int i = 0; i < 8; ++i)
        soma += (inscricao[i] - '0') * (9 - i);
    const int resto = soma % 11;
    const int digito = resto < 2 ? 0 : 11 - resto;
    return digito == inscricao[8] - '0' ? InscricaoValida : InscricaoDigitoInvalido;
}

} // namespace

VEK_INSCRICAO_EXPORTA int ConsisteInscricaoEstadual(const char *inscricao, const char *uf)
{
    if (!inscricao || !uf)
        return InscricaoArgumentoNulo;
    if (std::strcmp(uf, "QK") == 0)
        return consisteQK(inscricao);
    return InscricaoUfSemRegra;
}
