#include "IniciaAtualizador.h"
#include "log/Log.h"
#include "platform/system/PastaPrograma.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

QString caminhoAtualizador(const QString &pasta)
{
    return QDir(pasta).absoluteFilePath(QStringLiteral("Quorvel"));
}

bool iniciaAtualizador(const QStringList &argumentos, const QString &pasta, qint64 *pid)
{
    const QString programa = caminhoAtualizador(pasta);
    if (!QFileInfo(programa).isExecutable()) {
        VEK_LOG_ERRO("{3B9F0C2E-6A1D-4E7B-8F52-D41C9A7E0B36}",
                     QStringLiteral("Atualizador não encontrado: %1").arg(programa));
        return false;
    }
    QProcess processo;
    processo.setProgram(programa);
    processo.setArguments(argumentos);
    processo.setWorkingDirectory(pasta);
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

bool iniciaAtualizador(const QStringList &argumentos)
{
    return iniciaAtualizador(argumentos, vek::sys::pastaPrograma());
}
