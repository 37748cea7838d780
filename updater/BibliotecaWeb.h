#pragma once
// One call into a web-service library, loaded by its full path for this call
// only and unloaded exactly once afterwards (the contract of the exports is
// wslibs/comum/ExportacaoWeb.h).
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace vek::quorvel {

// The library file could not be loaded (missing, not a library, wrong
// architecture).
class ErroCarregaBiblioteca : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The export or the library's LiberaTexto is missing, or the call reported
// a failure (the message is the library's).
class ErroChamadaBiblioteca : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "<folder>/<nome>.so" of the first of the folders where the file exists:
// the program folder, then the updater's own (they differ only in a
// developer's build tree). Absent: the program folder's path.
QString caminhoBiblioteca(const QString &pasta, const QString &nome);

// Calls `exportacao` with one or two text arguments and returns the answer.
QString chamaBiblioteca(const QString &caminho, const char *exportacao, const QStringList &argumentos);

} // namespace vek::quorvel
