#include "ArquivoZip.h"

#include "platform/system/ArquivoPrivado.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRunnable>
#include <QSaveFile>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#include <chrono>
#include <future>
#include <memory>

namespace vek::zip {

namespace {

QString temporarioDe(const QString &destino)
{
    return destino + QStringLiteral(".parcial");
}

// The writer's hold on its temporary file: a kernel lock (flock) from before
// the first byte until the file is renamed or removed. The kernel ends it
// with the process, so a temporary file nobody holds was left by a writer
// that died and can never be completed.
class TravaTemporario {
public:
    // Creates the file when missing (its bytes are the writer's to replace).
    // A file held by another live writer throws; a file that cannot be
    // opened is left to the writer, whose own open reports it.
    explicit TravaTemporario(const QString &arquivo)
    {
        const QByteArray nome = QFile::encodeName(arquivo);
        // A cleaner may remove the file between the open and the lock: the
        // lock must be on the file under the name.
        for (int tentativa = 0; tentativa < 3 && m_fd < 0; ++tentativa) {
            // Owner only from the start, as the archive itself.
            const int fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
            if (fd < 0)
                return;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const int e = errno;
                ::close(fd);
                if (e == EWOULDBLOCK)
                    throw ErroZip(QStringLiteral("o arquivo %1 está sendo gravado por outro processo").arg(arquivo));
                return;
            }
            if (mesmoArquivo(fd, nome))
                m_fd = fd;
            else
                ::close(fd);
        }
    }
    ~TravaTemporario()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    TravaTemporario(const TravaTemporario &) = delete;
    TravaTemporario &operator=(const TravaTemporario &) = delete;

    // The descriptor is a plain file and still the one at that path.
    static bool mesmoArquivo(int fd, const QByteArray &nome)
    {
        struct stat aberto {}, nomeado {};
        return ::fstat(fd, &aberto) == 0 && S_ISREG(aberto.st_mode) && ::lstat(nome.constData(), &nomeado) == 0 &&
               aberto.st_dev == nomeado.st_dev && aberto.st_ino == nomeado.st_ino;
    }

private:
    int m_fd = -1;
};

// A file's bytes deflated ahead (raw deflate, as the archive stores them).
struct Antecipada {
    int nivel = 0;
    qint64 tamanho = 0;
    quint32 crc = 0;
    bool ok = false;
    QByteArray comprimidos;
};

quint32 crcDe(quint32 crc, const char *dados, qint64 n)
{
    while (n > 0) {
        const uInt parte = uInt(std::min<qint64>(n, qint64(1) << 30));
        crc = quint32(::crc32(uLong(crc), reinterpret_cast<const Bytef *>(dados), parte));
        dados += parte;
        n -= parte;
    }
    return crc;
}

// Deflates as the zip library does for an entry: raw, 32 KiB window, memory
// level 8, default strategy.
Antecipada comprime(const QByteArray &dados, int nivel)
{
    Antecipada r;
    r.nivel = nivel;
    r.tamanho = dados.size();
    r.crc = crcDe(0, dados.constData(), dados.size());
    z_stream z{};
    if (deflateInit2(&z, nivel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return r;
    r.comprimidos.resize(qsizetype(deflateBound(&z, uLong(dados.size()))));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.constData()));
    z.avail_in = uInt(dados.size());
    z.next_out = reinterpret_cast<Bytef *>(r.comprimidos.data());
    z.avail_out = uInt(r.comprimidos.size());
    const int fim = deflate(&z, Z_FINISH);
    r.comprimidos.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    r.ok = fim == Z_STREAM_END && dados.size() < (qint64(1) << 31);
    return r;
}

struct Antecipadas {
    QMutex trava;
    QHash<QString, std::shared_future<Antecipada>> porArquivo;
};

Antecipadas &antecipadas()
{
    static Antecipadas a;
    return a;
}

// The result handed for `arquivo`, removed from the list (invalid if none).
std::shared_future<Antecipada> retiraAntecipada(const QString &arquivo)
{
    Antecipadas &a = antecipadas();
    QMutexLocker l(&a.trava);
    return a.porArquivo.take(QFileInfo(arquivo).absoluteFilePath());
}

// Waits for a result ahead, the window kept alive through the progress.
Antecipada aguarda(const std::shared_future<Antecipada> &f, const std::function<void()> &vivo)
{
    while (f.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (vivo)
            vivo();
    return f.get();
}

} // namespace

void antecipaCompressao(const QString &arquivo, const QByteArray &dados, int nivel)
{
    auto tarefa = std::make_shared<std::packaged_task<Antecipada()>>([dados, nivel] { return comprime(dados, nivel); });
    std::shared_future<Antecipada> resultado = tarefa->get_future().share();
    {
        Antecipadas &a = antecipadas();
        QMutexLocker l(&a.trava);
        a.porArquivo.insert(QFileInfo(arquivo).absoluteFilePath(), resultado);
    }
    QThreadPool::globalInstance()->start([tarefa] { (*tarefa)(); });
}

void descartaAntecipadas()
{
    Antecipadas &a = antecipadas();
    QHash<QString, std::shared_future<Antecipada>> restantes;
    {
        QMutexLocker l(&a.trava);
        restantes.swap(a.porArquivo);
    }
    // Work under way holds its own bytes; it ends by itself.
}

void escreveArquivo(const QString &destino, const QStringList &arquivos, const OpcoesArquivo &opcoes,
                    const Progresso &progresso)
{
    qint64 total = 0, feitos = 0;
    for (const QString &arquivo : arquivos)
        total += std::max<qint64>(0, QFileInfo(arquivo).size());
    const QString temporario = temporarioDe(destino);
    const TravaTemporario trava(temporario);
    auto falha = [&](const QString &m) {
        QFile::remove(temporario);
        descartaAntecipadas();
        throw ErroZip(m);
    };
    {
        // The archive holds the user's data: readable by its owner only from
        // its first byte, and never written through a link in its place.
        QFile saida;
        if (!sys::abreParaGravar(saida, temporario, QIODevice::ReadWrite | QIODevice::Truncate, true))
            falha(QStringLiteral("não foi possível criar o arquivo %1 (%2)").arg(temporario, sys::motivoFalha(errno)));
        QuaZip zip(&saida);
        zip.setCommentCodec("ISO-8859-1");
        if (!zip.open(QuaZip::mdCreate))
            falha(QStringLiteral("não foi possível criar o arquivo %1 (erro %2)").arg(temporario).arg(zip.getZipError()));
        if (!opcoes.comentario.isEmpty())
            zip.setComment(opcoes.comentario);
        for (const QString &arquivo : arquivos) {
            QFile origem(arquivo);
            if (!origem.open(QIODevice::ReadOnly)) {
                zip.close();
                falha(QStringLiteral("não foi possível ler %1").arg(arquivo));
            }
            QuaZipNewInfo info(QFileInfo(arquivo).fileName(), arquivo);
            info.setFileNTFSTimes(arquivo);
            const char *senha = opcoes.senha.isEmpty() ? nullptr : opcoes.senha.constData();

            // Deflated ahead: taken when the file still holds those bytes.
            if (const auto antecipada = retiraAntecipada(arquivo); antecipada.valid()) {
                const Antecipada a = aguarda(antecipada, [&] {
                    if (progresso)
                        progresso(feitos, total);
                });
                quint32 crc = 0;
                qint64 lidos = 0;
                while (!origem.atEnd()) {
                    const QByteArray bloco = origem.read(1 << 20);
                    if (bloco.isEmpty())
                        break;
                    crc = crcDe(crc, bloco.constData(), bloco.size());
                    lidos += bloco.size();
                }
                // A CRC of 0 (an empty file) would not reach the encryption
                // header: the zip library takes the time then.
                const bool confere = a.ok && a.nivel == opcoes.nivel && origem.error() == QFile::NoError &&
                                     lidos == a.tamanho && crc == a.crc && a.crc != 0;
                if (confere) {
                    // Its CRC is known before its data: the entry goes without
                    // a data descriptor, and its encryption header then
                    // checks against the CRC, as readers expect of such an
                    // entry (an entry deflated here checks against the time).
                    info.uncompressedSize = ulong(a.tamanho);
                    zip.setDataDescriptorWritingEnabled(false);
                    QuaZipFile saida(&zip);
                    if (!saida.open(QIODevice::WriteOnly, info, senha, a.crc, Z_DEFLATED, opcoes.nivel, true)) {
                        zip.close();
                        falha(QStringLiteral("não foi possível gravar %1 no arquivo (erro %2)")
                                  .arg(info.name)
                                  .arg(saida.getZipError()));
                    }
                    for (qsizetype de = 0; de < a.comprimidos.size(); de += 1 << 16) {
                        const qsizetype n = std::min<qsizetype>(1 << 16, a.comprimidos.size() - de);
                        if (saida.write(a.comprimidos.constData() + de, n) != n) {
                            saida.close();
                            zip.close();
                            falha(QStringLiteral("falha ao gravar %1 no arquivo").arg(info.name));
                        }
                        if (progresso)
                            progresso(feitos + qint64(double(a.tamanho) * double(de + n) /
                                                      double(std::max<qsizetype>(1, a.comprimidos.size()))),
                                      total);
                    }
                    saida.close();
                    if (saida.getZipError() != UNZ_OK) {
                        zip.close();
                        falha(QStringLiteral("falha ao gravar %1 no arquivo").arg(info.name));
                    }
                    feitos += a.tamanho;
                    if (progresso)
                        progresso(feitos, total);
                    continue;
                }
                if (!origem.seek(0)) {
                    zip.close();
                    falha(QStringLiteral("não foi possível ler %1").arg(arquivo));
                }
            }

            zip.setDataDescriptorWritingEnabled(true);
            QuaZipFile saida(&zip);
            if (!saida.open(QIODevice::WriteOnly, info, senha, 0, Z_DEFLATED, opcoes.nivel)) {
                zip.close();
                falha(QStringLiteral("não foi possível gravar %1 no arquivo (erro %2)")
                          .arg(info.name)
                          .arg(saida.getZipError()));
            }
            while (!origem.atEnd()) {
                const QByteArray bloco = origem.read(1 << 16);
                if (bloco.isEmpty() && origem.error() != QFile::NoError)
                    break;
                if (saida.write(bloco) != bloco.size()) {
                    saida.close();
                    zip.close();
                    falha(QStringLiteral("falha ao gravar %1 no arquivo").arg(info.name));
                }
                feitos += bloco.size();
                if (progresso)
                    progresso(feitos, total);
            }
            saida.close();
            if (saida.getZipError() != UNZ_OK || origem.error() != QFile::NoError) {
                zip.close();
                falha(QStringLiteral("falha ao gravar %1 no arquivo").arg(info.name));
            }
        }
        zip.close();
        if (zip.getZipError() != 0)
            falha(QStringLiteral("falha ao fechar o arquivo %1 (erro %2)").arg(temporario).arg(zip.getZipError()));
    }
    QFile::remove(destino);
    if (!QFile::rename(temporario, destino))
        falha(QStringLiteral("não foi possível renomear %1 para %2").arg(temporario, destino));
    descartaAntecipadas();
}

QStringList descartaInterrompidos(const QString &pasta, const QString &filtro)
{
    QStringList removidos;
    const QDir dir(pasta);
    if (pasta.isEmpty() || !dir.exists())
        return removidos;
    for (const QString &nome : dir.entryList({temporarioDe(filtro)}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString caminho = dir.absoluteFilePath(nome);
        const QByteArray local = QFile::encodeName(caminho);
        // Not held up by a FIFO in a file's place, nor led through a link.
        const int fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        // Held: a writer is at work on it. Free: its writer is gone. Removed
        // while still holding the lock, so no writer can take it meanwhile.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && TravaTemporario::mesmoArquivo(fd, local) &&
            ::unlink(local.constData()) == 0)
            removidos << caminho;
        ::close(fd);
    }
    return removidos;
}

namespace {

// A known entry of an archive: its place among the entries and its sizes.
struct EntradaConhecida {
    int indice = 0;
    QString nome;
    quint64 comprimido = 0;
    quint64 original = 0;
};

// How one entry's extraction ended: nothing, the message of a damaged or
// unwritable entry, or the treatment's own error.
struct FalhaEntrada {
    QString mensagem;
    std::exception_ptr erro;
    bool interrompida = false; // stopped because another entry failed
    bool houve() const { return interrompida || !mensagem.isEmpty() || erro; }
};

// Extracts one entry on an archive opened for it alone (the zip library's
// handles are not shared between threads). `lidos` hears the entry's
// compressed share of what is out.
FalhaEntrada extraiEntrada(const QString &arquivo, const char *senha, const EntradaConhecida &e, const QString &pasta,
                           const Tratamento &trata, std::atomic<qint64> &lidos, const std::function<bool()> &parar)
{
    QuaZip zip(arquivo);
    if (!zip.open(QuaZip::mdUnzip))
        return {QStringLiteral("%1 não é um arquivo zip legível").arg(arquivo), nullptr};
    bool achou = zip.goToFirstFile();
    for (int i = 0; achou && i < e.indice; ++i)
        achou = zip.goToNextFile();
    QuaZipFileInfo64 info;
    if (!achou || !zip.getCurrentFileInfo(&info) || info.name != e.nome)
        return {QStringLiteral("entrada ilegível em %1").arg(arquivo), nullptr};
    QuaZipFile entrada(&zip);
    if (!entrada.open(QIODevice::ReadOnly, senha))
        return {QStringLiteral("não foi possível abrir %1 (erro %2)").arg(e.nome).arg(entrada.getZipError()), nullptr};
    // Beside its name until every entry is whole; not forced to the disk:
    // the caller reads it at once from a private folder.
    const QString final = QDir(pasta).filePath(e.nome);
    QFile destino;
    if (!sys::abreParaGravar(destino, final + QStringLiteral(".parcial"), QIODevice::WriteOnly | QIODevice::Truncate,
                             true))
        return {QStringLiteral("não foi possível gravar %1.parcial (%2)").arg(final, sys::motivoFalha(errno)), nullptr};
    auto falha = [&](const QString &m) {
        destino.close();
        destino.remove();
        return FalhaEntrada{m, nullptr};
    };
    const QString danificada = QStringLiteral("a entrada %1 está danificada ou a senha não confere").arg(e.nome);
    quint64 total = 0;
    bool erro = false;
    QByteArray conteudo; // the whole entry, when it is to be treated
    if (trata)
        conteudo.reserve(qsizetype(std::min<quint64>(e.original, quint64(1) << 28)));
    for (;;) {
        if (parar()) {
            destino.close();
            destino.remove();
            return {QString(), nullptr, true};
        }
        const QByteArray bloco = entrada.read(1 << 16);
        // A wrong password "opens" and then fails here: the error must be
        // read before close() resets it.
        if (entrada.getZipError() != UNZ_OK) {
            erro = true;
            break;
        }
        if (bloco.isEmpty())
            break;
        total += quint64(bloco.size());
        if (total > e.original) {
            erro = true;
            break;
        }
        if (trata)
            conteudo.append(bloco);
        else if (destino.write(bloco) != bloco.size())
            return falha(QStringLiteral("não foi possível gravar %1.parcial").arg(final));
        lidos = qint64(double(total) * double(e.comprimido) / double(std::max<quint64>(1, e.original)));
    }
    entrada.close();
    if (erro || entrada.getZipError() != UNZ_OK || total != e.original)
        return falha(danificada);
    if (trata) {
        QByteArray saida;
        try {
            saida = trata(e.nome, std::move(conteudo));
        } catch (...) {
            destino.close();
            destino.remove();
            return {QString(), std::current_exception()};
        }
        if (destino.write(saida) != saida.size())
            return falha(QStringLiteral("não foi possível gravar %1.parcial").arg(final));
    }
    const bool gravado = destino.flush() && destino.error() == QFile::NoError;
    destino.close();
    if (!gravado)
        return falha(QStringLiteral("não foi possível gravar %1").arg(final));
    return {};
}

} // namespace

Extracao extraiConhecidas(const QString &arquivo, const QByteArray &senha, const QStringList &nomes,
                          const QString &pasta, const Progresso &progresso, const Tratamento &trata)
{
    // The known entries first, in the archive's order.
    Extracao r;
    std::vector<EntradaConhecida> conhecidas;
    {
        QuaZip zip(arquivo);
        if (!zip.open(QuaZip::mdUnzip))
            throw ErroZip(QStringLiteral("%1 não é um arquivo zip legível").arg(arquivo));
        int indice = 0;
        QStringList tomadas;
        for (bool mais = zip.goToFirstFile(); mais; mais = zip.goToNextFile(), ++indice) {
            QuaZipFileInfo64 info;
            if (!zip.getCurrentFileInfo(&info)) {
                zip.close();
                throw ErroZip(QStringLiteral("entrada ilegível em %1").arg(arquivo));
            }
            // Exact known names only: "../x", "/x" and "a/x" are never known.
            if (!nomes.contains(info.name) || tomadas.contains(info.name)) {
                r.ignoradas << info.name;
                continue;
            }
            tomadas << info.name;
            conhecidas.push_back({indice, info.name, info.compressedSize, info.uncompressedSize});
        }
        const bool inteiro = zip.getZipError() == UNZ_OK;
        zip.close();
        if (!inteiro)
            throw ErroZip(QStringLiteral("%1 está danificado").arg(arquivo));
    }

    // Then each on a thread of its own, a few at a time: the entries are
    // independent, and inflating, deciphering and treating them keep a core
    // busy each. The caller's thread hears the progress.
    const qsizetype n = qsizetype(conhecidas.size());
    std::vector<FalhaEntrada> falhas(size_t(n), FalhaEntrada{});
    std::unique_ptr<std::atomic<qint64>[]> lidos(new std::atomic<qint64>[size_t(std::max<qsizetype>(n, 1))]);
    for (qsizetype i = 0; i < n; ++i)
        lidos[size_t(i)] = 0;
    std::atomic<qsizetype> proxima{0};
    // The first entry, in the archive's order, that failed: those after it
    // stop at their next block, those before it go on, so the failure
    // raised is always the first in that order.
    std::atomic<qsizetype> primeiraFalha{n};
    // Workers done; the caller's thread is woken by the last of them.
    std::mutex mutexTerminados;
    std::condition_variable acabou;
    int terminados = 0;
    const char *s = senha.isEmpty() ? nullptr : senha.constData();
    auto trabalha = [&] {
        for (qsizetype i = proxima++; i < n; i = proxima++) {
            FalhaEntrada &f = falhas[size_t(i)];
            try {
                f = extraiEntrada(arquivo, s, conhecidas[size_t(i)], pasta, trata, lidos[size_t(i)],
                                  [&primeiraFalha, i] { return primeiraFalha < i; });
            } catch (...) { // out of memory, say: the caller's, as before
                f = {QString(), std::current_exception()};
                QFile::remove(QDir(pasta).filePath(conhecidas[size_t(i)].nome) + QStringLiteral(".parcial"));
            }
            if (f.houve() && !f.interrompida) {
                qsizetype antes = primeiraFalha;
                while (i < antes && !primeiraFalha.compare_exchange_weak(antes, i)) {
                }
            }
        }
        {
            std::lock_guard<std::mutex> trava(mutexTerminados);
            ++terminados;
        }
        acabou.notify_all();
    };
    const qsizetype ajudantes =
        std::clamp<qsizetype>(std::min<qsizetype>(n, qsizetype(std::thread::hardware_concurrency())) - 1, 0, 3);
    std::vector<std::thread> threads;
    for (qsizetype i = 0; i < ajudantes; ++i)
        threads.emplace_back(trabalha);
    if (!progresso) {
        trabalha();
    } else {
        // This thread reports while the others work; with no other, it works.
        if (threads.empty())
            threads.emplace_back(trabalha);
        const qint64 tamanhoArquivo = QFileInfo(arquivo).size();
        auto informa = [&] {
            qint64 soma = 0;
            for (qsizetype i = 0; i < n; ++i)
                soma += lidos[size_t(i)];
            progresso(soma, tamanhoArquivo);
        };
        try {
            const int todos = int(threads.size());
            for (;;) {
                {
                    std::unique_lock<std::mutex> trava(mutexTerminados);
                    if (acabou.wait_for(trava, std::chrono::milliseconds(50), [&] { return terminados == todos; }))
                        break;
                }
                informa();
            }
            informa();
        } catch (...) {
            // The listener gave up: every entry stops, nothing stays.
            primeiraFalha = -1;
            for (std::thread &t : threads)
                t.join();
            for (const EntradaConhecida &e : conhecidas)
                QFile::remove(QDir(pasta).filePath(e.nome) + QStringLiteral(".parcial"));
            throw;
        }
    }
    for (std::thread &t : threads)
        t.join();

    // The first failure in the archive's order is the one raised, and
    // nothing this call wrote stays. Else every entry takes its name.
    auto parcial = [&](const EntradaConhecida &e) { return QDir(pasta).filePath(e.nome) + QStringLiteral(".parcial"); };
    auto desfaz = [&](const std::function<void()> &lanca) {
        for (const EntradaConhecida &e : conhecidas)
            QFile::remove(parcial(e));
        for (const QString &nome : std::as_const(r.extraidas))
            QFile::remove(QDir(pasta).filePath(nome));
        lanca();
    };
    for (const FalhaEntrada &f : falhas)
        if (f.houve() && !f.interrompida)
            desfaz([&f] {
                if (f.erro)
                    std::rethrow_exception(f.erro);
                throw ErroZip(f.mensagem);
            });
    for (const EntradaConhecida &e : conhecidas) {
        const QString final = QDir(pasta).filePath(e.nome);
        QFile::remove(final);
        if (!QFile::rename(parcial(e), final))
            desfaz([&final] { throw ErroZip(QStringLiteral("não foi possível gravar %1").arg(final)); });
        r.extraidas << e.nome;
    }
    return r;
}

QString comentario(const QString &arquivo)
{
    QuaZip zip(arquivo);
    zip.setCommentCodec("ISO-8859-1");
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    const QString c = zip.getComment();
    zip.close();
    return c;
}

} // namespace vek::zip
