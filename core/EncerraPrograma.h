#pragma once
// Thrown by start-up steps that must end the program in an orderly way (after
// their message was shown): the program body catches it, frees what exists
// and returns the code.
#include <exception>

class EncerraPrograma : public std::exception {
public:
    explicit EncerraPrograma(int codigo) : m_codigo(codigo) {}
    int codigo() const { return m_codigo; }
    const char *what() const noexcept override { return "encerramento do programa"; }

private:
    int m_codigo;
};

// Exit codes of the program.
namespace CodigoSaida {
constexpr int Normal = 0;       // normal end, refused login, second instance
constexpr int InicioRecusado = 1; // restart pending, INI unreadable, database unreachable...
} // namespace CodigoSaida
