#pragma once
// Starts the updater Quorvel with its arguments ("0 21": news of this
// program; "1 21": help texts), detached: the program does not wait for it
// and it outlives the program. The arguments go to the process as a list,
// never through a shell.
//
// The updater is looked for in the program folder (an installation keeps
// it beside the program), then beside the running executable (the build
// puts the programs and the web-service libraries together there, while
// `make run` keeps its program folder elsewhere).
#include <QString>
#include <QStringList>

// The web-service libraries the updater loads for the news and the help.
inline const QString kBibliotecaNoticias = QStringLiteral("Varnisto");
inline const QString kBibliotecaAjuda = QStringLiteral("Sembrio");

// The updater's file in the folder.
QString caminhoAtualizador(const QString &pasta);
// The updater found in the program folder or beside the executable; ""
// when neither has it.
QString localizaAtualizador();

// What keeps the updater from refreshing with that library, in the user's
// words ("" when the updater and the library are in place): the updater
// missing, or the library missing beside it and in the program folder.
QString faltaAtualizador(const QString &biblioteca);

// True when the process started. A missing updater is logged (the menu goes
// on); the pid, when asked, is the started process's.
bool iniciaAtualizador(const QStringList &argumentos, const QString &pasta, qint64 *pid = nullptr);
// The one localizaAtualizador() finds, run in the program folder.
bool iniciaAtualizador(const QStringList &argumentos);
