// A stand-in for the outside good-payer-index library, with the export
// convention of wslibs/comum/ExportacaoWeb.h: RetornaTrelvik answers with the
// file named by TRELVIK_FALSO_RESPOSTA and writes the date it was given into
// the file named by TRELVIK_FALSO_REGISTRO. No Qt, as an outside library.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#define EXPORTA extern "C" __attribute__((visibility("default")))

namespace {
char *copia(const std::string &s)
{
    char *p = static_cast<char *>(std::malloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}
} // namespace

EXPORTA void LiberaTexto(char *texto) { std::free(texto); }

EXPORTA int RetornaTrelvik(char **resultado, const char *data)
{
    if (!resultado)
        return 2;
    if (const char *registro = std::getenv("TRELVIK_FALSO_REGISTRO")) {
        std::ofstream r(registro);
        r << (data ? data : "");
    }
    const char *arquivo = std::getenv("TRELVIK_FALSO_RESPOSTA");
    std::ifstream f(arquivo ? arquivo : "");
    if (!f) {
        *resultado = copia("Serviço do índice indisponível");
        return 1;
    }
    std::stringstream s;
    s << f.rdbuf();
    *resultado = copia(s.str());
    return 0;
}
