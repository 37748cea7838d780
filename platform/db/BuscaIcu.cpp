// The engine looks for the ICU library by trying some 230 names
// ("libicuuc.so.4", "libicuuc.so.4_19", "libicuuc.so.419", ... up to the one
// installed), each twice. Every miss makes the loader search all its folders
// and reopen its cache: 30 to 50 ms of every first attach in a process, and
// more on a busy machine. The program already has ICU in memory (Qt's core
// library links it), so a name that is not a file beside that ICU is refused
// at once (the engine then takes the same ICU as Qt); every other call goes
// to the loader unchanged.
//
// The definition of dlopen in the executable takes the calls of the engine's
// plugins (exported by the link option in this folder's CMakeLists.txt).
#include "Interno.h"
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

using Abre = void *(*)(const char *, int);

Abre abreReal()
{
    static const Abre real = reinterpret_cast<Abre>(dlsym(RTLD_NEXT, "dlopen"));
    return real;
}

bool ehNomeIcu(const char *nome)
{
    return std::strncmp(nome, "libicuuc.so.", 12) == 0 || std::strncmp(nome, "libicui18n.so.", 14) == 0;
}

// The folder of the ICU already loaded ("" when there is none).
const std::string &pastaIcuCarregada()
{
    static std::once_flag uma;
    static std::string pasta;
    std::call_once(uma, [] {
        dl_iterate_phdr(
            [](dl_phdr_info *info, size_t, void *destino) {
                const char *caminho = info->dlpi_name;
                const char *barra = caminho ? std::strrchr(caminho, '/') : nullptr;
                if (!barra || std::strncmp(barra + 1, "libicuuc.so.", 12) != 0)
                    return 0;
                *static_cast<std::string *>(destino) = std::string(caminho, barra + 1);
                return 1;
            },
            &pasta);
    });
    return pasta;
}

} // namespace

extern "C" void *dlopen(const char *arquivo, int modo) noexcept
{
    const Abre real = abreReal();
    if (arquivo && !std::strchr(arquivo, '/') && ehNomeIcu(arquivo)) {
        const std::string &pasta = pastaIcuCarregada();
        // A miss still goes through the loader (an absolute path: one look),
        // so that dlerror() has its message as before.
        if (!pasta.empty() && access((pasta + arquivo).c_str(), F_OK) != 0)
            return real((pasta + arquivo).c_str(), modo);
    }
    return real(arquivo, modo);
}

namespace vek::db::interno {

void buscaIcuDireta() {}

} // namespace vek::db::interno
