#pragma once
// Starts the updater Quorvel of the program folder with its arguments
// ("0 21": news of this program; "1 21": help texts), detached: the program
// does not wait for it and it outlives the program. The arguments go to the
// process as a list, never through a shell.
#include <QString>
#include <QStringList>

// The updater's file in the folder.
QString caminhoAtualizador(const QString &pasta);

// True when the process started. A missing updater is logged (the menu goes
// on); the pid, when asked, is the started process's.
bool iniciaAtualizador(const QStringList &argumentos, const QString &pasta, qint64 *pid = nullptr);
// In the program folder (vek::sys::pastaPrograma()).
bool iniciaAtualizador(const QStringList &argumentos);
