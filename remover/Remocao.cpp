/*
 * Finds the database server's uninstaller through the registry file and runs it, reporting the
 * expected failures as a result code with a reason. removeServidor drives the rest in a fixed
 * order: the registry file is checked before it is read, and the program it leads to is checked
 * before it is started. Both checks share the same owner and permission tests.
 */
#include "Remocao.h"

#include "platform/inifile/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vek::remocao {

// cleanPath works on the text alone: "/opt/fb/" gives "/opt/fb//unins000.exe" and then
// "/opt/fb/unins000.exe". Links are resolved later, in desinstaladorConfiavel.
QString caminhoDesinstalador(const QString &pastaInstalacao)
{
    return QDir::cleanPath(pastaInstalacao + QLatin1Char('/') + QLatin1String(kDesinstalador));
}

namespace {

// Returns false in every case, so a check can store its reason and fail in one statement; a null
// motivo drops the text.
bool recusa(QString *motivo, const QString &texto)
{
    if (motivo)
        *motivo = texto;
    return false;
}

// Run as root, both halves ask for uid 0, so only root's files pass.
bool donoConfiavel(const struct stat &st) { return st.st_uid == 0 || st.st_uid == ::geteuid(); }
// Mode 0644 gives false; 0664 (group) and 0646 (others) give true.
bool gravavelPorOutros(const struct stat &st) { return st.st_mode & (S_IWGRP | S_IWOTH); }

} // namespace

bool registroConfiavel(const QString &arquivo, QString *motivo)
{
    // stat follows links, so the type, owner and mode tested are those of the file finally
    // reached.
    struct stat st {};
    if (::stat(QFile::encodeName(arquivo).constData(), &st) != 0)
        return recusa(motivo, QStringLiteral("arquivo de registro ausente: %1").arg(arquivo));
    if (!S_ISREG(st.st_mode))
        return recusa(motivo, QStringLiteral("o registro não é um arquivo comum: %1").arg(arquivo));
    if (!donoConfiavel(st))
        return recusa(motivo, QStringLiteral("o arquivo de registro pertence a outro usuário: %1").arg(arquivo));
    if (gravavelPorOutros(st))
        return recusa(motivo,
                      QStringLiteral("o arquivo de registro pode ser alterado por outros usuários: %1").arg(arquivo));
    return true;
}

bool desinstaladorConfiavel(const QString &programa, QString *motivo, QString *real)
{
    // Given a null buffer, realpath allocates the result, hence the free once it is copied. It
    // also fails when a part of the path does not exist.
    char *resolvido = ::realpath(QFile::encodeName(programa).constData(), nullptr);
    if (!resolvido)
        return recusa(motivo, QStringLiteral("desinstalador ausente: %1").arg(programa));
    const QByteArray caminho(resolvido);
    ::free(resolvido);
    const QString nome = QFile::decodeName(caminho);
    struct stat st {};
    if (::stat(caminho.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return recusa(motivo, QStringLiteral("o desinstalador não é um arquivo comum: %1").arg(nome));
    if (!donoConfiavel(st))
        return recusa(motivo, QStringLiteral("o desinstalador pertence a outro usuário: %1").arg(nome));
    if (gravavelPorOutros(st))
        return recusa(motivo, QStringLiteral("o desinstalador pode ser alterado por outros usuários: %1").arg(nome));
    // Its folder, then each folder above it up to the root.
    bool propria = true;
    // For "/opt/fb/unins000.exe" the passes check "/opt/fb", "/opt" and then the empty text, which
    // stands for "/" and ends the loop. The resolved path is absolute, so there is a slash to cut
    // at until then.
    for (QByteArray pasta = caminho.left(caminho.lastIndexOf('/'));; pasta = pasta.left(pasta.lastIndexOf('/'))) {
        const QByteArray atual = pasta.isEmpty() ? QByteArrayLiteral("/") : pasta;
        const QString nomePasta = QFile::decodeName(atual);
        if (::stat(atual.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return recusa(motivo, QStringLiteral("a pasta %1 não pôde ser verificada").arg(nomePasta));
        if (!donoConfiavel(st))
            return recusa(motivo, QStringLiteral("a pasta %1 pertence a outro usuário").arg(nomePasta));
        // The sticky bit excuses only the folders above the uninstaller's own: /tmp with mode 1777
        // passes as a parent but is refused when the uninstaller lies directly in it.
        if (gravavelPorOutros(st) && (propria || !(st.st_mode & S_ISVTX)))
            return recusa(motivo, QStringLiteral("a pasta %1 pode ser alterada por outros usuários").arg(nomePasta));
        if (pasta.isEmpty())
            break;
        propria = false;
    }
    // Written only once every test has passed; after a refusal the caller's string is untouched.
    if (real)
        *real = nome;
    return true;
}

Execucao removeServidor(const QString &arquivoRegistro)
{
    // Starts as SemServidor, so the returns below that set only motivo end with code 1.
    Execucao r;
    // Tested apart from registroConfiavel, which would also fail here, so that a missing file
    // means no server (1) and not an unsafe registry (2).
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
    // Likewise, a missing uninstaller gives NaoIniciado (3) and not DesinstaladorInseguro (5).
    if (!QFileInfo::exists(r.programa)) {
        r.resultado = Resultado::NaoIniciado;
        r.motivo = QStringLiteral("desinstalador ausente: %1").arg(r.programa);
        return r;
    }
    QString real;
    if (!desinstaladorConfiavel(r.programa, &motivo, &real)) {
        r.resultado = Resultado::DesinstaladorInseguro;
        r.motivo = motivo;
        return r;
    }
    QProcess processo;
    // Runs the resolved path that was checked; the messages keep the path built from the registry.
    processo.setProgram(real);
    processo.setArguments({QStringLiteral("/silent")});
    processo.setWorkingDirectory(QStringLiteral("/"));
    processo.setProcessChannelMode(QProcess::ForwardedChannels);
    processo.start();
    if (!processo.waitForStarted(-1)) {
        r.resultado = Resultado::NaoIniciado;
        r.motivo = QStringLiteral("não foi possível iniciar %1: %2").arg(r.programa, processo.errorString());
        return r;
    }
    // The default wait ends after 30 seconds, and destroying a QProcess kills a child still
    // running, so a slow uninstall would be cut short without the -1.
    processo.waitForFinished(-1);
    r.codigoSaida = processo.exitCode();
    // The exit code means nothing after a crash, so the exit status is tested as well.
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
