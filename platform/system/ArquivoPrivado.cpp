/*
 * Opens, checks and removes the program's own files and folders through POSIX calls, for the cases
 * where QFile alone would follow a link or keep a loose mode. Writing and secret reading share one
 * pattern: open a descriptor, examine it with fstat, and only then hand it to a QFile, so the file
 * that was checked is the file used. Failures on the writing side travel in errno, which the
 * caller must read before any other call and may pass to motivoFalha.
 */
#include "platform/system/ArquivoPrivado.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vek::sys {

bool abreParaGravar(QFile &arquivo, const QString &caminho, QIODevice::OpenMode modo, bool privado)
{
    arquivo.close();
    // Non-blocking only for the open itself: a FIFO in the file's place
    // would hold it until some reader came.
    int flags = O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    flags |= modo.testFlag(QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
    if (modo.testFlag(QIODevice::Append))
        flags |= O_APPEND;
    if (modo.testFlag(QIODevice::Truncate))
        flags |= O_TRUNC;
    const QByteArray nome = QFile::encodeName(caminho);
    // The mode here counts only when the file is created; an existing one keeps its own, which is
    // why fchmod follows for private files.
    const int fd = ::open(nome.constData(), flags, privado ? 0600 : 0666);
    if (fd < 0)
        return false;
    struct stat st {};
    // Only a plain file: a FIFO or a device in the file's place is no file
    // of ours either.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (privado && (st.st_mode & 077) && ::fchmod(fd, 0600) != 0)) {
        // Taken before close(), which may change errno. A FIFO or device sets no errno of its own,
        // so EINVAL stands for it and motivoFalha has a text to match.
        const int erro = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        errno = erro;
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    arquivo.setFileName(caminho);
    // From here on arquivo owns the descriptor and closes it; when open() fails it is still ours
    // to close.
    if (!arquivo.open(fd, modo, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        errno = EIO;
        return false;
    }
    return true;
}

QString motivoFalha(int erro)
{
    if (erro == ELOOP)
        return QStringLiteral("é um link simbólico");
    if (erro == EINVAL)
        return QStringLiteral("não é um arquivo comum");
    return QString::fromLocal8Bit(std::strerror(erro));
}

bool ehLinkSimbolico(const QString &caminho)
{
    // Without a trailing separator: "link/" names the link's target.
    struct stat st {};
    return ::lstat(QFile::encodeName(QDir::cleanPath(caminho)).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool criaPastaPrivada(const QString &caminho)
{
    if (ehLinkSimbolico(caminho))
        return false;
    if (!QDir().mkpath(caminho))
        return false;
    // mkpath also succeeds on a folder that already exists, so the mode is set in both cases.
    // Parents it created keep the mode the umask gave them.
    return ::chmod(QFile::encodeName(caminho).constData(), 0700) == 0;
}

bool removePastaTrabalho(const QString &caminho)
{
    if (ehLinkSimbolico(caminho))
        return QFile::remove(QDir::cleanPath(caminho));
    QDir pasta(caminho);
    // A folder that is already gone counts as removed.
    return !pasta.exists() || pasta.removeRecursively();
}

bool tornaPrivado(const QString &caminho)
{
    return ::chmod(QFile::encodeName(caminho).constData(), 0600) == 0;
}

QString palavraShell(const QString &texto)
{
    QString t = texto;
    // Each apostrophe closes the quoted word, adds an escaped one and opens the word again: d'agua
    // becomes 'd'\''agua'.
    t.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// The mask drops the file type bits, so a mode of 0100644 is shown as 0644. All three texts go in
// through one arg() call, so a "%2" inside the path is not taken for a placeholder.
SegredoExposto::SegredoExposto(const QString &arquivo, unsigned permissoes)
    : std::runtime_error(
          QStringLiteral("O arquivo %1 guarda uma senha e pode ser lido por outros usuários (permissões %2); a senha "
                         "dele não foi usada. Deixe-o só para o seu dono com: chmod 600 %3")
              .arg(arquivo, QStringLiteral("%1").arg(permissoes & 07777, 4, 8, QLatin1Char('0')), palavraShell(arquivo))
              .toStdString()),
      m_arquivo(arquivo)
{
}

std::optional<QString> leSegredo(const QString &arquivo)
{
    const int fd = ::open(QFile::encodeName(arquivo).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // Any bit for group or others is enough: 0640 & 077 leaves 040 and is refused, 0600 leaves 0.
    if (st.st_mode & 077) {
        ::close(fd);
        throw SegredoExposto(arquivo, unsigned(st.st_mode));
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    const QString linha = QString::fromUtf8(f.readLine()).trimmed();
    if (linha.isEmpty())
        return std::nullopt;
    return linha;
}

} // namespace vek::sys
