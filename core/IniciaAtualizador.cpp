/*
 * Finds an executable updater and starts it as a detached process. One ordered folder list feeds
 * the search, the log entry and the text shown to the user, so all three agree on where it was
 * looked for. The launch with a folder tries that folder alone; the launch without one searches
 * the list. Both end in the same start routine, and a failure is logged and returned as false.
 */
#include "IniciaAtualizador.h"
#include "log/Log.h"
#include "platform/system/PastaPrograma.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

// Never empty, and the order is the search priority. The executable's folder needs an application
// object, so it is left out when none exists yet. Comparing through QFileInfo keeps two spellings
// of one folder from being listed twice.
QStringList pastasProcura()
{
    QStringList pastas{vek::sys::pastaPrograma()};
    if (QCoreApplication::instance()) {
        const QString executavel = QCoreApplication::applicationDirPath();
        if (QFileInfo(executavel) != QFileInfo(pastas.first()))
            pastas << executavel;
    }
    return pastas;
}

bool iniciaPrograma(const QString &programa, const QStringList &argumentos, const QString &pastaTrabalho,
                    qint64 *pid)
{
    QProcess processo;
    processo.setProgram(programa);
    processo.setArguments(argumentos);
    processo.setWorkingDirectory(pastaTrabalho);
    // The child outlives the program, so it must not keep the program's terminal or pipes open.
    processo.setStandardInputFile(QProcess::nullDevice());
    processo.setStandardOutputFile(QProcess::nullDevice());
    processo.setStandardErrorFile(QProcess::nullDevice());
    if (!processo.startDetached(pid)) {
        VEK_LOG_ERRO("{9C51E7A4-2F08-4B3D-A6E9-7D0B1C4F8E25}",
                     QStringLiteral("Não foi possível iniciar o atualizador: %1").arg(processo.errorString()));
        return false;
    }
    return true;
}

void registraAusente()
{
    QStringList caminhos;
    for (const QString &p : pastasProcura())
        caminhos << caminhoAtualizador(p);
    VEK_LOG_ERRO("{3B9F0C2E-6A1D-4E7B-8F52-D41C9A7E0B36}",
                 QStringLiteral("Atualizador não encontrado: %1").arg(caminhos.join(QStringLiteral(", "))));
}

} // namespace

QString caminhoAtualizador(const QString &pasta)
{
    return QDir(pasta).absoluteFilePath(QStringLiteral("Quorvel"));
}

QString localizaAtualizador()
{
    // A file without execute permission is passed over and the next folder is tried.
    for (const QString &p : pastasProcura())
        if (const QString programa = caminhoAtualizador(p); QFileInfo(programa).isExecutable())
            return programa;
    return QString();
}

QString faltaAtualizador(const QString &biblioteca)
{
    const QString programa = localizaAtualizador();
    if (programa.isEmpty())
        return QStringLiteral("o atualizador (Quorvel) não foi encontrado em %1.")
            .arg(pastasProcura().join(QStringLiteral(" nem em ")));
    // The updater loads its libraries from the program folder or its own.
    const QString arquivo = biblioteca + QStringLiteral(".so");
    // When the updater was found in the program folder both entries are equal; dropping one keeps
    // the message from naming the folder twice.
    QStringList pastas{vek::sys::pastaPrograma(), QFileInfo(programa).absolutePath()};
    pastas.removeDuplicates();
    for (const QString &p : std::as_const(pastas))
        if (QFileInfo(QDir(p).filePath(arquivo)).isFile())
            return QString();
    return QStringLiteral("a biblioteca %1 do atualizador não foi encontrada em %2.")
        .arg(arquivo, pastas.join(QStringLiteral(" nem em ")));
}

bool iniciaAtualizador(const QStringList &argumentos, const QString &pasta, qint64 *pid)
{
    const QString programa = caminhoAtualizador(pasta);
    if (!QFileInfo(programa).isExecutable()) {
        VEK_LOG_ERRO("{3B9F0C2E-6A1D-4E7B-8F52-D41C9A7E0B36}",
                     QStringLiteral("Atualizador não encontrado: %1").arg(programa));
        return false;
    }
    return iniciaPrograma(programa, argumentos, pasta, pid);
}

bool iniciaAtualizador(const QStringList &argumentos)
{
    const QString programa = localizaAtualizador();
    if (programa.isEmpty()) {
        registraAusente();
        return false;
    }
    // In the program folder, whose settings and database it refreshes.
    return iniciaPrograma(programa, argumentos, vek::sys::pastaPrograma(), nullptr);
}
