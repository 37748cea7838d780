// A stand-in library with the same export that keeps what it received, so the
// tests can see the exact bytes the program passes.
#include <cstring>

namespace {
char g_inscricao[256];
char g_uf[64];
void copia(char *destino, std::size_t tamanho, const char *origem)
{
    std::strncpy(destino, origem ? origem : "(nulo)", tamanho - 1);
    destino[tamanho - 1] = '\0';
}
} // namespace

extern "C" __attribute__((visibility("default"))) int ConsisteInscricaoEstadual(const char *inscricao, const char *uf)
{
    copia(g_inscricao, sizeof g_inscricao, inscricao);
    copia(g_uf, sizeof g_uf, uf);
    return 77;
}

extern "C" __attribute__((visibility("default"))) const char *UltimaInscricao() { return g_inscricao; }
extern "C" __attribute__((visibility("default"))) const char *UltimaUf() { return g_uf; }
