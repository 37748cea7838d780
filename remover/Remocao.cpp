#include "Remocao.h"

#include "platform/inifile/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

namespace vek::remocao {

QString caminhoDesinstalador(const QString &pastaInstalacao)
{
    return QDir::cleanPath(pastaInstalacao + QLatin1Char('/') + QLatin1String(kDesinstalador));
}

bool registroConfiavel(const QString &arquivo, QString *motivo)
{
    struct stat st {};
    if (::stat(QFile::encodeName(arquivo).constData(), &st) != 0) {
        if (motivo)
            *motivo = QStringLiteral("arquivo de registro ausente: %1").arg(arquivo);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (motivo)
            *motivo = QStringLiteral("o registro não é um arquivo comum: %1").arg(arquivo);
        return false;
    }
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
        if (motivo)
            *motivo = QStringLiteral("o arquivo de registro pertence a outro usuário: %1").arg(arquivo);
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        if (motivo)
            *motivo = QStringLiteral("o arquivo de registro pode ser alterado por outros usuários: %1").arg(arquivo);
        return false;
    }
    return true;
}

Execucao removeServidor(const QString &arquivoRegistro)
{
    Execucao r;
    if (!QFileInfo::exists(arquivoRegistro)) {
        r.motivo = QStringLiteral("servidor de banco não registrado (%1 ausente)").arg(arquivoRegistro);
        return r;
    }
    QString motivo;
    if (!registroConfiavel(arquivoRegistro, &motivo)) {
        r.resultado = Resultado::RegistroInseguro;
        r.motivo = motivo;
        return r;
    }
    QString pasta;
    try {
        pasta = ini::IniFile(arquivoRegistro).le(QString::fromLatin1(kChave), QString::fromLatin1(kValor));
    } catch (const ini::ErroIni &e) {
        r.motivo = e.mensagem();
        return r;
    }
    if (pasta.isEmpty()) {
        r.motivo = QStringLiteral("valor %1 ausente ou vazio em %2").arg(QLatin1String(kValor), arquivoRegistro);
        return r;
    }

    r.programa = caminhoDesinstalador(pasta);
    QProcess processo;
    processo.setProgram(r.programa);
    processo.setArguments({QStringLiteral("/silent")});
    processo.setWorkingDirectory(QStringLiteral("/"));
    processo.setProcessChannelMode(QProcess::ForwardedChannels);
    processo.start();
    if (!processo.waitForStarted(-1)) {
        r.resultado = Resultado::NaoIniciado;
        r.motivo = QStringLiteral("não foi possível iniciar %1: %2").arg(r.programa, processo.errorString());
        return r;
    }
    processo.waitForFinished(-1);
    r.codigoSaida = processo.exitCode();
    if (processo.exitStatus() != QProcess::NormalExit || r.codigoSaida != 0) {
        r.resultado = Resultado::FalhaDesinstalador;
        r.motivo = processo.exitStatus() != QProcess::NormalExit
                       ? QStringLiteral("%1 terminou de forma anormal").arg(r.programa)
                       : QStringLiteral("%1 terminou com o código %2").arg(r.programa).arg(r.codigoSaida);
        return r;
    }
    r.resultado = Resultado::Removido;
    return r;
}

} // namespace vek::remocao
