#pragma once
// Files the program writes in its folders, which another local user may have
// prepared, and the secret files it reads.
//  - A symbolic link in the place of a file the program writes is never
//    followed: it would carry the write (and the data) to wherever it points.
//    The open fails instead (errno ELOOP, motivoFalha says "é um link
//    simbólico").
//  - Archives and work files holding the user's data are made readable by
//    their owner only (0600), their folders 0700.
//  - A secret file (a password) that others may read is refused, as ssh
//    refuses a private key: its secret is no longer one, and the user is told
//    which file and the command that mends it.
#include <QFile>
#include <QString>

#include <optional>
#include <stdexcept>

namespace vek::sys {

// Opens `caminho` for writing, creating it when missing, without following a
// symbolic link in its place. `modo`: WriteOnly or ReadWrite, with Append or
// Truncate as wanted. `privado`: a new file is made 0600 and an existing one
// brought to 0600; otherwise a new file gets 0666 less the umask. False when
// it could not be opened (errno tells why; motivoFalha turns it into text).
// Opened through its descriptor: arquivo.fileName() is empty afterwards.
bool abreParaGravar(QFile &arquivo, const QString &caminho, QIODevice::OpenMode modo, bool privado);

// The reason of a failed open, in words ("é um link simbólico" for ELOOP).
QString motivoFalha(int erro);

// True when caminho itself is a symbolic link (whatever it points at).
bool ehLinkSimbolico(const QString &caminho);

// Makes the folder (and any missing above it) and leaves it 0700. A symbolic
// link in its place is refused (false).
bool criaPastaPrivada(const QString &caminho);

// Removes a work folder with what it holds. A symbolic link in its place is
// removed itself, never what it points at. True when nothing is left.
bool removePastaTrabalho(const QString &caminho);

// Brings a file to 0600 (after a copy, which takes the original's mode).
bool tornaPrivado(const QString &caminho);

// A secret file that group or others may read or write.
class SegredoExposto : public std::runtime_error {
public:
    SegredoExposto(const QString &arquivo, unsigned permissoes);
    QString arquivo() const { return m_arquivo; }
    QString mensagem() const { return QString::fromUtf8(what()); }

private:
    QString m_arquivo;
};

// The first line of a secret file, without its line break and the blanks
// around it; nullopt when the file is missing, unreadable or its first line
// is empty. Throws SegredoExposto when group or others have any permission
// on it (the mode is read from the open file, the one whose text is used).
std::optional<QString> leSegredo(const QString &arquivo);

// A path as one word for the shell (between apostrophes), for commands a
// message tells the user to run.
QString palavraShell(const QString &texto);

} // namespace vek::sys
