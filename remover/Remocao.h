#pragma once
// Removes the installed database server: reads the server's installation
// folder from the registry file and runs the uninstaller found in it, silent,
// waiting for it to end.
//
// Linux has no registry: the key and value live in a small INI-form file
// owned by root (section = the key's path, key = the value's name). Whatever
// that file names gets executed, usually as root, so a file, a folder or an
// uninstaller that another user could have written is refused.
#include <QString>
#include <QStringList>

namespace vek::remocao {

inline constexpr const char *kArquivoRegistroPadrao = "/etc/vekoffline/registro.ini";
inline constexpr const char *kChave = "Software\\Firebird Project\\Firebird Server\\Instances";
inline constexpr const char *kValor = "DefaultInstance";
inline constexpr const char *kDesinstalador = "unins000.exe";

enum class Resultado : int {
    Removido = 0,           // the uninstaller ran and ended with 0
    SemServidor = 1,        // no key, no value, or an empty one: nothing started
    RegistroInseguro = 2,   // the registry file may have been written by someone else
    NaoIniciado = 3,        // the uninstaller is missing or could not be started
    FalhaDesinstalador = 4, // the uninstaller ended with an error
    DesinstaladorInseguro = 5, // the uninstaller or a folder holding it may have been written by someone else
};

struct Execucao {
    Resultado resultado = Resultado::SemServidor;
    QString motivo;      // why, for the exit message
    QString programa;    // the uninstaller's path, when one was found
    int codigoSaida = 0; // the uninstaller's exit code, when it ran
};

// The uninstaller inside the installation folder (a trailing separator gives
// no doubled one).
QString caminhoDesinstalador(const QString &pastaInstalacao);

// True when the file is owned by root, or by the user running this program,
// and nobody else may write it.
bool registroConfiavel(const QString &arquivo, QString *motivo = nullptr);

// The same rule for what gets run: the uninstaller is a regular file, and it
// and its folder belong to root or the running user and are writable by
// nobody else. Every folder above them belongs to root or the user too, and
// is writable by others only with the sticky bit (as /tmp), where they
// cannot move away what is not theirs. The check is made on the path with
// every link resolved, and `real` receives that path: it is the one to run,
// so a link swapped after the check changes nothing.
bool desinstaladorConfiavel(const QString &programa, QString *motivo = nullptr, QString *real = nullptr);

// The whole run: read, check, start "<folder>/unins000.exe /silent" with "/"
// as its working folder (an argument list, never a shell), wait without limit.
Execucao removeServidor(const QString &arquivoRegistro);

} // namespace vek::remocao
