#pragma once
// Log lines for the whole program, written through the process's TConfigApp.
//
//   information line: "<date c> - <text>"
//   error line:       "<date c> - <location> [{GUID}] - <message>"
//
// "date c" is vek::text::formataDataHora: "dd/MM/yyyy hh:mm:ss", or just
// "dd/MM/yyyy" at exactly midnight. The location is the catching function ("Class::method"), the
// GUID is fixed per catch site and given with its braces:
//
//   catch (const std::exception &e) {
//       VEK_LOG_ERRO("{7AC388C0-3FE9-4CE5-92A3-B9C100A8FACE}", e);
//   }
//
// With no instance installed the calls do nothing; they never throw.
#include <QDateTime>
#include <QString>

#include <exception>
#include <source_location>

class TConfigApp;

namespace vek::log {

// The instance every line goes to (nullptr: none). It is not owned; when the
// instance is destroyed the calls go back to doing nothing.
void instala(TConfigApp *config);
TConfigApp *atual();

// Readable name of the function at a source location: "Class::method", or
// the plain function name.
QString localDe(const std::source_location &onde);

// Text of the lines at a given moment.
QString linhaInfo(const QString &texto, const QDateTime &quando);
QString linhaErro(const QString &local, const QString &guid, const QString &mensagem,
                  const QDateTime &quando);

// Write a line, stamped now, through the installed instance.
void info(const QString &texto);
void erro(const QString &guid, const QString &mensagem,
          const std::source_location &onde = std::source_location::current());
void erro(const QString &guid, const std::exception &excecao,
          const std::source_location &onde = std::source_location::current());

} // namespace vek::log

// Error line for a catch site; the location is the function this appears in.
// `mensagem` is a QString or a std::exception.
#define VEK_LOG_ERRO(guid, mensagem) \
    ::vek::log::erro(QString(guid), (mensagem), std::source_location::current())
