#pragma once
// The backup archive: a zip file whose entries are deflated at level 3 and
// protected with the traditional zip password encryption, with an 8-bit
// archive comment and NTFS time stamps. Only this layer knows the zip library.
//
// Writing goes to a temporary file beside the target that is renamed once the
// archive is complete, so a failure never leaves a partial archive under the
// final name. Reading extracts only the entry names the caller knows, by
// exact name, into the caller's folder: no path stored in an archive is ever
// used to build a file name.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace vek::zip {

class ErroZip : public std::runtime_error {
public:
    explicit ErroZip(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}
    QString mensagem() const { return QString::fromUtf8(what()); }
};

struct OpcoesArquivo {
    QByteArray senha;      // traditional zip encryption; empty: no encryption
    QString comentario;    // stored as ISO-8859-1 (other characters become '?')
    int nivel = 3;         // deflate level
};

// Writes `destino` holding each file of `arquivos` under its file name (no
// folders), in the order given. Throws ErroZip (and writes nothing under
// `destino`) on any failure.
// `progresso` (optional) hears the bytes read of the bytes to read as the
// work goes (every block of 64 KiB).
using Progresso = std::function<void(qint64 feitos, qint64 total)>;
void escreveArquivo(const QString &destino, const QStringList &arquivos, const OpcoesArquivo &opcoes,
                    const Progresso &progresso = {});

// Removes the temporary files that writings of archives named like `filtro`
// (a name pattern such as "BKP_VEK*.vek") left in `pasta` and that can no
// longer be completed: their writer died (a kill, a crash, a power cut). A
// writer holds a kernel lock on its temporary file while it writes, so one
// being written, by this process or another, stays; finished archives are
// never touched. Returns the files removed.
QStringList descartaInterrompidos(const QString &pasta, const QString &filtro);

// Compression ahead of time. A caller that writes a file it will soon put
// in an archive hands its bytes here as well: they are deflated on a worker
// thread while the caller goes on, and escreveArquivo then stores that result
// for the file instead of deflating it again, provided the file still holds
// exactly those bytes (size and CRC) and the level is the archive's. What
// escreveArquivo did not take is dropped when it ends, or by
// descartaAntecipadas.
void antecipaCompressao(const QString &arquivo, const QByteArray &dados, int nivel);
void descartaAntecipadas();

// What an extraction found.
struct Extracao {
    QStringList extraidas; // known names written into the folder
    QStringList ignoradas; // entries of the archive that are not known names
};

// What becomes of an entry's whole content before it is written (its name,
// its bytes): the bytes to write instead. May throw, which ends the
// extraction as an error does. Called on the extraction's own threads,
// several entries at once: what it shares must be guarded.
using Tratamento = std::function<QByteArray(const QString &nome, QByteArray conteudo)>;

// Extracts the entries whose stored name is exactly one of `nomes` into
// `pasta` (which must exist) under that name; with `trata`, each entry's
// content goes through it in memory first (one writing of the file). Throws
// ErroZip when the file is not a readable archive, when the password does not
// open a known entry, or when an entry's data is damaged (CRC or size); no
// file of this call is left then, nor when `trata` throws, and the folder's
// files are as they were.
// The entries are extracted side by side on a few threads; the first failure
// in the archive's order is the one raised. `progresso` is heard on the
// caller's thread.
Extracao extraiConhecidas(const QString &arquivo, const QByteArray &senha, const QStringList &nomes,
                          const QString &pasta, const Progresso &progresso = {}, const Tratamento &trata = {});

// The archive's comment (ISO-8859-1), empty when it cannot be read.
QString comentario(const QString &arquivo);

} // namespace vek::zip
