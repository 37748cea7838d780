#pragma once
// The one place where an error of the database engine, of the network or of
// the reading of a text becomes what a user reads: in Portuguese, what went
// wrong and what to do. The engine's own text (English) goes to the log by
// the caller, never into a message.
#include <QString>
#include <stdexcept>

namespace vek {

// A date (or date and time) of the service's answers or of the program's
// files that is not one; its what() is already the Portuguese text.
class EDataInvalida : public std::invalid_argument {
public:
    EDataInvalida(const QString &texto, bool comHora);
};

// The Portuguese text for the errors that have one (a database file that
// cannot be opened, a server that refuses or cannot be reached, a row that
// already exists, a value longer than its column, a date that is not one);
// empty for any other error.
QString mensagemConhecida(const std::exception &erro);

// mensagemConhecida, or the error's own text when it has none.
QString mensagemUsuario(const std::exception &erro);

} // namespace vek
