#pragma once
// The program's side of the state-registration check: one small interface,
// VerificadorInscricao, with a process-wide instance that callers reach
// through ConsisteInscricaoEstadual and that tests replace.
//
// The default instance calls the library libDllInscE32.so (DllInscE32.h),
// loaded from the program folder, else from the executable's folder. The
// start-up loads it once (carregaBibliotecaInscricao) and tells the user when
// it is missing; the program goes on, but without the library every
// registration counts as invalid (SemBiblioteca), so nothing unchecked is
// accepted.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QLibrary;

namespace vek::inscricao {

// File name of the library.
QString nomeBiblioteca(); // "libDllInscE32.so"

// Result of the default instance when the library could not be loaded.
constexpr int SemBiblioteca = -1;

class VerificadorInscricao {
public:
    virtual ~VerificadorInscricao() = default;
    // 0: the registration is valid for the state; anything else: invalid.
    virtual int Consiste(const QString &inscricao, const QString &uf) = 0;
};

// The process-wide instance (the library one unless a test installs another).
VerificadorInscricao &verificador();
void instalaVerificador(VerificadorInscricao *implementacao); // nullptr restores the library one

// Folders searched for the library, in order: the program folder, then the
// executable's folder (the same folder once: an installed program has both
// in one place).
QStringList pastasBiblioteca();

// The library behind the interface. The texts go to it as Windows-1252 bytes,
// exactly as given (not trimmed).
class BibliotecaInscricao : public VerificadorInscricao {
public:
    BibliotecaInscricao();
    ~BibliotecaInscricao() override;

    // Loads the library from the first of the folders that holds the file
    // (the one loaded before, if any, is dropped). False when no folder holds
    // it, or when the file found is no library or lacks the function; erro()
    // then says why in Portuguese.
    bool carrega(const QStringList &pastas);
    bool carregada() const { return m_funcao != nullptr; }
    QString caminho() const { return m_caminho; } // file loaded or tried last
    QString erro() const { return m_erro; }

    // Without a library loaded, the first call loads from pastasBiblioteca()
    // quietly; SemBiblioteca while it cannot be loaded.
    int Consiste(const QString &inscricao, const QString &uf) override;

private:
    using Funcao = int (*)(const char *, const char *);
    std::unique_ptr<QLibrary> m_biblioteca;
    Funcao m_funcao = nullptr;
    bool m_tentou = false;
    QString m_caminho;
    QString m_erro;
};

// The library instance of the process.
BibliotecaInscricao &bibliotecaPadrao();

// Start-up: loads the library instance from the folders (default: the
// program folder, then the executable's folder). True when loaded. When not,
// shows one error message through vek::dialogs that names the file and the
// folders searched (or the file that failed and why) and returns false; the
// caller goes on.
bool carregaBibliotecaInscricao(const QStringList &pastas = pastasBiblioteca());

// Test stand-in: installs itself on construction and restores the library
// instance on destruction; records every call and answers from a table of
// registrations (other registrations get `padrao`).
class VerificadorInscricaoRoteirizado : public VerificadorInscricao {
public:
    struct Chamada {
        QString inscricao;
        QString uf;
    };
    explicit VerificadorInscricaoRoteirizado(int padrao = 0);
    ~VerificadorInscricaoRoteirizado() override;
    void responde(const QString &inscricao, int resultado) { m_respostas.append({inscricao, resultado}); }
    int Consiste(const QString &inscricao, const QString &uf) override;
    const QList<Chamada> &chamadas() const { return m_chamadas; }

private:
    struct Resposta {
        QString inscricao;
        int resultado;
    };
    int m_padrao;
    QList<Resposta> m_respostas;
    QList<Chamada> m_chamadas;
};

} // namespace vek::inscricao

// What the registers and the invoice rules call: the process-wide instance.
int ConsisteInscricaoEstadual(const QString &inscricao, const QString &uf);
