/*
 * Runs a restore with the database's forced writes off, behind a copy that can replace the file.
 * The constructor locks, disconnects, writes the copy and then the note, and only after both are
 * on disk changes the setting and reconnects. termina() puts the setting back and flushes before
 * it deletes either file. After a run that died, RecuperaInterrompida uses the note's presence to
 * tell whether writing could have begun, and its boot id to choose between the file and the copy.
 */
#include "EscritaAdiadaRestauracao.h"

#include "CompactacaoBase.h"
#include "SenhaBanco.h"
#include "VEKDatamodulePrincipal.h"
#include "log/Log.h"
#include "platform/db/Conexao.h"
#include "platform/system/ArquivoPrivado.h"
#include "platform/system/MarcadorReinicio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// Bytes of memory of this machine; 0 when unknown.
qint64 memoriaFisica()
{
    // sysconf answers -1 for what it cannot tell, hence both tests. A result of 0 leads
    // paginasCache to its minimum.
    const long paginas = sysconf(_SC_PHYS_PAGES);
    const long tamanho = sysconf(_SC_PAGESIZE);
    return paginas > 0 && tamanho > 0 ? qint64(paginas) * qint64(tamanho) : 0;
}

[[noreturn]] void falha(const QString &texto)
{
    throw std::runtime_error(texto.toStdString());
}

// Waits until what was written to the file (or folder) is on the disk.
void sincroniza(const QString &caminho)
{
    const QByteArray nome = QFile::encodeName(caminho);
    // Read-only is enough for fsync, and it is the one mode in which a folder can be opened.
    const int fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        falha(QStringLiteral("%1 não pôde ser aberto: %2").arg(caminho, QString::fromLocal8Bit(std::strerror(errno))));
    const int r = ::fsync(fd);
    // Kept before close(), which may overwrite errno.
    const int erro = errno;
    ::close(fd);
    if (r != 0)
        falha(QStringLiteral("%1 não pôde ser gravado no disco: %2")
                  .arg(caminho, QString::fromLocal8Bit(std::strerror(erro))));
}

// Puts a file written whole beside its place into its place, on the disk.
void publica(const QString &parcial, const QString &caminho)
{
    // The order matters: contents reach the disk first, then the name changes, then the folder is
    // flushed so that the new name survives a power cut too. Renaming first could leave the final
    // name on incomplete data.
    sincroniza(parcial);
    // QFile::rename refuses to replace an existing file.
    QFile::remove(caminho);
    if (!QFile::rename(parcial, caminho)) {
        QFile::remove(parcial);
        falha(QStringLiteral("%1 não pôde ser gravado.").arg(caminho));
    }
    sincroniza(QFileInfo(caminho).absolutePath());
}

// A file that is there only whole and on the disk.
void gravaInteiro(const QString &caminho, const QByteArray &dados)
{
    const QString parcial = caminho + QStringLiteral(".parcial");
    QFile f;
    // Never through a link planted in the work file's place.
    if (!vek::sys::abreParaGravar(f, parcial, QIODevice::WriteOnly | QIODevice::Truncate, true)) {
        // The reason is read before the removal, which could change errno.
        const QString motivo = vek::sys::motivoFalha(errno);
        QFile::remove(parcial);
        falha(QStringLiteral("%1 não pôde ser gravado: %2").arg(caminho, motivo));
    }
    // write() may only fill QFile's buffer, so a full disk can show up as late as flush(); both
    // results count.
    if (f.write(dados) != dados.size() || !f.flush()) {
        QFile::remove(parcial);
        falha(QStringLiteral("%1 não pôde ser gravado: %2").arg(caminho, f.errorString()));
    }
    f.close();
    publica(parcial, caminho);
}

// As in gravaInteiro, the work goes to a ".parcial" file, so the copy's final name does not appear
// on half a database.
void copiaInteira(const QString &origem, const QString &destino)
{
    const QString parcial = destino + QStringLiteral(".parcial");
    // QFile::copy does not overwrite either: a partial file left by a run that died would make it
    // fail.
    QFile::remove(parcial);
    if (!QFile::copy(origem, parcial))
        falha(QStringLiteral("%1 não pôde ser copiado para %2.").arg(origem, parcial));
    // QFile::copy carries the source's permissions over; the copy holds the whole database, so it
    // is narrowed to its owner.
    QFile::setPermissions(parcial, QFile::ReadOwner | QFile::WriteOwner);
    publica(parcial, destino);
}

// The defaults are the cautious reading of a damaged note: an empty boot id counts as a restart,
// and forced writes are to be put back.
struct Nota {
    QString idBoot;
    bool forcada = true;
};

QByteArray textoNota(const Nota &n)
{
    return "boot=" + n.idBoot.toLatin1() + "\nescrita_forcada=" + (n.forcada ? "1" : "0") + "\n";
}

Nota leNota(const QString &caminho)
{
    Nota n;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        falha(QStringLiteral("%1 não pôde ser lido: %2").arg(caminho, f.errorString()));
    // Lines may come in any order and unknown ones are skipped. The numbers 5 and 16 are the
    // lengths of "boot=" and "escrita_forcada="; any value but "0" means forced.
    for (const QByteArray &linha : f.readAll().split('\n')) {
        if (linha.startsWith("boot="))
            n.idBoot = QString::fromLatin1(linha.mid(5)).trimmed();
        else if (linha.startsWith("escrita_forcada="))
            n.forcada = linha.mid(16).trimmed() != "0";
    }
    return n;
}

} // namespace

QString TEscritaAdiadaRestauracao::caminhoNota(const QString &caminhoBanco)
{
    return QFileInfo(caminhoBanco).absoluteFilePath() + QStringLiteral(".restauracao");
}

QString TEscritaAdiadaRestauracao::caminhoCopia(const QString &caminhoBanco)
{
    return QFileInfo(caminhoBanco).absoluteFilePath() + QStringLiteral(".restauracao.copia");
}

QString TEscritaAdiadaRestauracao::ArquivoDaConexao(const TdmPrincipal &dm)
{
    const QString parametro = dm.ParametroBanco();
    // A terminal's connection names its server ("host/port:path").
    const QFileInfo info(parametro);
    if (parametro.isEmpty() || !info.isAbsolute() || !info.isFile())
        return {};
    return info.absoluteFilePath();
}

TEscritaAdiadaRestauracao::TEscritaAdiadaRestauracao(TdmPrincipal &dm, const QString &caminhoBanco,
                                                     qint64 bytesRestaurados)
    : m_dm(dm), m_banco(QFileInfo(caminhoBanco).absoluteFilePath())
{
    // Taken before anything is touched, so a refusal here leaves the connection and the file as
    // they were.
    m_trava = std::make_unique<TTravaCompactacao>(m_banco);
    if (!m_trava->tenta())
        falha(QStringLiteral("a base de dados está em manutenção por outro programa"));
    // Has to be read while the connection is open. The note stores it, and termina() switches
    // forced writes on again only if they were on.
    m_forcadaAntes =
        m_dm.RetornaValorConsulta(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"), qint64(1)).inteiro() != 0;
    m_dm.CancelaTransacao();
    m_dm.DesconectaBanco();
    try {
        copiaInteira(m_banco, caminhoCopia(m_banco));
        // Written after the copy, so a note implies a complete copy, and a copy alone means the
        // setting was never changed and can be dropped.
        gravaInteiro(caminhoNota(m_banco), textoNota({vek::sys::MarcadorReinicio::idBoot(), m_forcadaAntes}));
        // Set before the setting changes: if that or the reopening fails, the handler below undoes
        // it through termina(). A destructor does not run for a constructor that throws, so the
        // undoing has to happen here.
        m_ativa = true;
        vek::db::defineEscritaForcada(credenciaisAdministrador(m_banco), false);
        m_dm.ReabreConexao(paginasCache(memoriaFisica(), bytesRestaurados));
    } catch (...) {
        // Back as it was: the setting, the files, the connection.
        try {
            if (m_ativa)
                termina();
            else
                QFile::remove(caminhoCopia(m_banco));
        } catch (const std::exception &e) {
            vek::log::info(QStringLiteral("Restauração: a base não pôde ser reposta como estava: ") +
                           QString::fromUtf8(e.what()));
        }
        // termina() may have reopened it already. A failure here is swallowed so that the caller
        // gets the exception that started it all.
        if (!m_dm.Conectado()) {
            try {
                m_dm.ReabreConexao();
            } catch (const std::exception &) {
            }
        }
        throw;
    }
}

TEscritaAdiadaRestauracao::~TEscritaAdiadaRestauracao()
{
    if (!m_ativa)
        return;
    try {
        termina();
    } catch (const std::exception &e) {
        vek::log::info(QStringLiteral("Restauração: o fim da escrita sem espera falhou: ") + QString::fromUtf8(e.what()));
    }
}

void TEscritaAdiadaRestauracao::termina()
{
    if (!m_ativa)
        return;
    // Cleared first, so that after a failure the destructor does not run these steps again.
    m_ativa = false;
    m_dm.DesconectaBanco();
    std::exception_ptr erro;
    try {
        if (m_forcadaAntes)
            vek::db::defineEscritaForcada(credenciaisAdministrador(m_banco), true);
        // The copy goes only after this flush succeeds; until then it is what could replace a file
        // with lost pages.
        sincroniza(m_banco);
        QFile::remove(caminhoCopia(m_banco));
        QFile::remove(caminhoNota(m_banco));
    } catch (...) {
        // Held back so that the lock is released and the connection reopened even after a failure;
        // the caller gets it afterwards.
        erro = std::current_exception();
    }
    m_trava.reset();
    m_dm.ReabreConexao();
    if (erro)
        std::rethrow_exception(erro);
}

void TEscritaAdiadaRestauracao::RecuperaInterrompida(const QString &caminhoBanco)
{
    RecuperaInterrompida(caminhoBanco, vek::sys::MarcadorReinicio::idBoot());
}

// With "a" in the note and "a" now, the file is kept; with "a" and "b", or either one empty, the
// copy replaces it. The lock is held throughout, so a restore still running elsewhere is not
// mistaken for a dead one.
void TEscritaAdiadaRestauracao::RecuperaInterrompida(const QString &caminhoBanco, const QString &idBootAtual)
{
    const QString banco = QFileInfo(caminhoBanco).absoluteFilePath();
    const QString nota = caminhoNota(banco);
    const QString copia = caminhoCopia(banco);
    if (!QFileInfo::exists(nota) && !QFileInfo::exists(copia))
        return;
    TTravaCompactacao trava(banco);
    if (!trava.tenta())
        return; // a restore or compaction of another program is running
    if (!QFileInfo::exists(nota)) {
        // Died while copying, before anything was written.
        QFile::remove(copia);
        return;
    }
    const Nota n = leNota(nota);
    // An unknown boot counts as a restart: the copy is the safe side.
    const bool reiniciou = n.idBoot.isEmpty() || idBootAtual.isEmpty() || n.idBoot != idBootAtual;
    if (reiniciou) {
        if (!QFileInfo::exists(copia))
            falha(QStringLiteral("a cópia da base feita antes da restauração interrompida (%1) não existe").arg(copia));
        // Removed only once the copy is known to exist. If the rename then fails, copy and note
        // both remain and the next start tries again.
        QFile::remove(banco);
        if (!QFile::rename(copia, banco))
            falha(QStringLiteral("a cópia da base (%1) não pôde voltar ao lugar de %2").arg(copia, banco));
        sincroniza(QFileInfo(banco).absolutePath());
        vek::log::info(QStringLiteral("Restauração interrompida por um reinício do computador: a base de dados foi "
                                      "reposta como estava antes dela"));
    } else {
        vek::log::info(QStringLiteral("Restauração interrompida: a base de dados foi mantida"));
    }
    // Needed above all for the file that was kept, whose setting was switched off for the run.
    if (n.forcada)
        vek::db::defineEscritaForcada(credenciaisAdministrador(banco), true);
    sincroniza(banco);
    QFile::remove(copia);
    QFile::remove(nota);
}

// For 200 MiB of table files, 2 x 200 MiB / 8 KiB gives 51200 pages; a machine with 2 GiB allows
// an eighth, 32768, and that is the result. For 40 MiB the 10240 pages rise to 16384. The minimum
// also wins over the memory limit, so unknown memory (0) still gives 16384.
int TEscritaAdiadaRestauracao::paginasCache(qint64 memoriaFisica, qint64 bytesRestaurados)
{
    constexpr qint64 kPagina = 8192;
    const qint64 desejadas = std::clamp<qint64>(2 * bytesRestaurados / kPagina, 16384, 65536);
    return int(std::max<qint64>(16384, std::min(desejadas, memoriaFisica / 8 / kPagina)));
}
