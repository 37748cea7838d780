// A caller without Qt: loads a web library with dlopen and calls one export,
// as an outside program would. Prints the status and the text.
//   chamador_c <library> <export> <a> <b>
#include <cstdio>
#include <dlfcn.h>

int main(int argc, char **argv)
{
    if (argc < 5)
        return 10;
    void *h = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return 11;
    using Exporta = int (*)(char **, const char *, const char *);
    using Libera = void (*)(char *);
    auto f = reinterpret_cast<Exporta>(dlsym(h, argv[2]));
    auto libera = reinterpret_cast<Libera>(dlsym(h, "LiberaTexto"));
    if (!f || !libera)
        return 12;
    char *r = nullptr;
    const int codigo = f(&r, argv[3], argv[4]);
    std::printf("%d\n%s", codigo, r ? r : "");
    libera(r);
    dlclose(h);
    return 0;
}
