#pragma once
// The process's instance of a data module, which must exist by then: a
// missing one is a programming error (the program body creates them all).
#include <stdexcept>
#include <string>

namespace vek {

template <class T>
T &exigeModulo(T *modulo, const char *nome)
{
    if (!modulo)
        throw std::logic_error(std::string(nome) + " ainda não existe");
    return *modulo;
}

} // namespace vek
