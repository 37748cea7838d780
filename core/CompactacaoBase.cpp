#include "CompactacaoBase.h"

#include "SenhaBanco.h"
#include "URXFWUtils.h"
#include "VEKBackupRestoreRN.h"
#include "VEKDatamodulePrincipal.h"
#include "log/Log.h"
#include "platform/db/Conexao.h"
#include "platform/system/ArquivoPrivado.h"
#include "platform/system/PastaPrograma.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

#include <QSet>

#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kQuebra = QStringLiteral("\n\r");

QString textoAguarde()
{
    return QStringLiteral("Compactando banco de dados.") + kQuebra + QStringLiteral(" Por favor aguarde.");
}

void mostra(const QString &texto) { TURXUtils::MostraMensagemStatus(texto); }

void pausa(int ms)
{
    QDeadlineTimer prazo(ms);
    while (!prazo.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

// Runs work that may block for a while (engine calls that wait on other
// attachments, copying the file) on a thread of its own, while this thread's
// events go on: the windows stay painted and answer. Its exception comes back
// here.
void semTravar(const std::function<void()> &trabalho)
{
    std::exception_ptr erro;
    QEventLoop laco;
    QThread *linha = QThread::create([&] {
        try {
            trabalho();
        } catch (...) {
            erro = std::current_exception();
        }
    });
    // Queued to this thread: the quit arrives while the loop runs.
    QObject::connect(linha, &QThread::finished, &laco, &QEventLoop::quit, Qt::QueuedConnection);
    // The work uses this frame: the thread is joined whatever way the loop
    // ends (an exception out of an event handler, the application's end).
    struct Junta {
        QThread *linha;
        ~Junta()
        {
            linha->wait();
            delete linha;
        }
    } junta{linha};
    linha->start();
    laco.exec();
    linha->wait();
    if (erro)
        std::rethrow_exception(erro);
}

// The files a compaction writes beside the database (besides its "*.GBK").
struct ArquivosTrabalho {
    QString novo;     // the fresh file the tools make
    QString trabalho; // the copy the tools work on
    QString antigo;   // the original, moved away during the swap
};

ArquivosTrabalho arquivosTrabalho(const QString &caminhoBanco)
{
    const QFileInfo info(caminhoBanco);
    const QDir pasta(info.absolutePath());
    return {pasta.filePath(QLatin1Char('_') + info.fileName()),
            pasta.filePath(QLatin1Char('_') + info.fileName() + QStringLiteral(".trabalho")),
            pasta.filePath(info.fileName() + QStringLiteral(".anterior"))};
}

void removeCopiasSeguranca(const QDir &pasta)
{
    for (const QString &velho : pasta.entryList({QStringLiteral("*.GBK")}, QDir::Files))
        QFile::remove(pasta.filePath(velho));
}

// The databases whose lock this process holds: a second lock of the same
// process is refused by the kernel like anyone else's, and waiting on it
// would wait on ourselves.
QSet<QString> &travasMantidas()
{
    static QSet<QString> travas;
    return travas;
}

int g_esperaRecuperacaoMs = TCompactacaoBase::kEsperaRecuperacaoMs;


} // namespace

TTravaCompactacao::TTravaCompactacao(const QString &caminhoBanco)
    : m_banco(QFileInfo(caminhoBanco).absoluteFilePath())
{
}

TTravaCompactacao::~TTravaCompactacao() { libera(); }

QString TTravaCompactacao::caminho(const QString &caminhoBanco)
{
    return QFileInfo(caminhoBanco).absoluteFilePath() + QStringLiteral(".compactacao");
}

bool TTravaCompactacao::mantidaNestaExecucao(const QString &caminhoBanco)
{
    return travasMantidas().contains(QFileInfo(caminhoBanco).absoluteFilePath());
}

bool TTravaCompactacao::tenta()
{
    if (m_fd >= 0)
        return true;
    const QByteArray nome = QFile::encodeName(caminho(m_banco));
    // Any user of the program may compact: the file is made for all; one made
    // by another user is still locked through a read-only descriptor.
    int fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        throw std::runtime_error("a trava da compactação (" + nome.toStdString() + ") não pôde ser aberta: " +
                                 std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK)
            return false;
        throw std::runtime_error("a trava da compactação (" + nome.toStdString() + ") falhou: " + std::strerror(e));
    }
    m_fd = fd;
    travasMantidas().insert(m_banco);
    return true;
}

void TTravaCompactacao::libera()
{
    if (m_fd < 0)
        return;
    travasMantidas().remove(m_banco);
    ::close(m_fd); // releases the lock
    m_fd = -1;
}

void TCompactacaoBase::DefineEsperaRecuperacaoMs(int ms) { g_esperaRecuperacaoMs = ms; }

bool TCompactacaoBase::PodeSerInterrompida(const QString &caminhoBanco, const vek::db::Erro &erro)
{
    if (erro.contem(vek::db::gds::shutdown))
        return true;
    return !QFileInfo::exists(caminhoBanco) && QFileInfo::exists(arquivosTrabalho(caminhoBanco).antigo);
}

void TCompactacaoBase::RecuperaInterrompida(const QString &caminhoBanco)
{
    const QString recusa = QStringLiteral("A compactação da base de dados está em andamento em outro programa. "
                                          "Tente novamente quando ela terminar.");
    if (TTravaCompactacao::mantidaNestaExecucao(caminhoBanco))
        throw std::runtime_error(recusa.toStdString());
    TTravaCompactacao trava(caminhoBanco);
    const QDeadlineTimer prazo(g_esperaRecuperacaoMs);
    bool avisado = false;
    while (!trava.tenta()) {
        if (prazo.hasExpired()) {
            mostra(QString());
            vek::log::info(QStringLiteral("Abertura da base recusada: compactação em andamento em outro programa"));
            throw std::runtime_error(recusa.toStdString());
        }
        if (!avisado) {
            avisado = true;
            vek::log::info(QStringLiteral("Abertura da base: aguardando a compactação em andamento em outro programa"));
            mostra(QStringLiteral("Compactação da base de dados em andamento.") + kQuebra +
                   QStringLiteral(" Por favor aguarde."));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(100);
    }
    if (avisado)
        mostra(QString());

    // No compaction runs: what is there was left by one that died, or by one
    // that has just ended (then the file is online and only opens).
    const QFileInfo info(caminhoBanco);
    const QString banco = info.absoluteFilePath();
    const ArquivosTrabalho arquivos = arquivosTrabalho(banco);
    if (!QFileInfo::exists(banco) && QFileInfo::exists(arquivos.antigo)) {
        // Died in the middle of the swap: the original is the one moved away.
        if (!QFile::rename(arquivos.antigo, banco))
            throw std::runtime_error("o arquivo do banco não pôde ser restaurado de " + arquivos.antigo.toStdString());
        vek::log::info(QStringLiteral("Compactação interrompida: o arquivo original do banco foi reposto"));
    }
    QFile::remove(arquivos.novo);
    QFile::remove(arquivos.trabalho);
    removeCopiasSeguranca(info.absoluteDir());
    vek::db::religaBanco(credenciaisAdministrador(banco));
    vek::log::info(QStringLiteral("Compactação interrompida: o banco de dados foi religado e os arquivos de "
                                  "trabalho removidos"));
}

QString TCompactacaoBase::TextoEtapa(int etapa)
{
    static const char *const nomes[kEtapas] = {
        "reserva do banco", "validação", "correção", "cópia dos dados", "recriação do banco", "troca do arquivo",
    };
    if (etapa < 1 || etapa > kEtapas)
        return {};
    return QStringLiteral("Etapa %1 de %2: %3").arg(etapa).arg(kEtapas).arg(QString::fromUtf8(nomes[etapa - 1]));
}

QString TCompactacaoBase::ferramenta(const QString &nome) const
{
    return m_pastaFerramentas.isEmpty() ? nome : QDir(m_pastaFerramentas).filePath(nome);
}

void TCompactacaoBase::confirmaDesligado(const QString &banco) const
{
    try {
        vek::db::Conexao::abre(credenciaisAdministrador(banco))->fecha();
    } catch (const vek::db::Erro &e) {
        if (e.contem(vek::db::gds::shutdown))
            return;
        throw std::runtime_error("o banco não pôde ser conferido antes da troca: " + std::string(e.what()));
    }
    throw std::runtime_error("o banco voltou a aceitar conexões durante a compactação; o arquivo original foi mantido");
}

bool TCompactacaoBase::executa()
{
    const QFileInfo info(m_caminhoBanco);
    const QDir pasta(info.absolutePath());
    const QString banco = info.absoluteFilePath();
    const QString copiaSeguranca = pasta.filePath(TBackupRestoreRN::GeraNomeAleatorio(6, 6) + QStringLiteral(".GBK"));
    const ArquivosTrabalho arquivos = arquivosTrabalho(banco);
    const QString &novo = arquivos.novo;
    const QString &trabalho = arquivos.trabalho;
    const QString &antigo = arquivos.antigo;
    const auto etapa = [](int n, const QString &cabecalho) { mostra(cabecalho + kQuebra + TextoEtapa(n)); };
    bool desconectado = false;
    bool desligado = false; // the original is in shutdown and must come back online
    bool trocado = false;
    // Held until the file is back in use; before anything is touched, so the
    // work files of a compaction another program runs stay its own.
    TTravaCompactacao trava(banco);
    try {
        if (!trava.tenta()) {
            vek::log::info(QStringLiteral("Compactação não iniciada: outra compactação do banco em andamento"));
            return false;
        }
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{302A2FC9-2FBD-45B6-BF45-98FB7F010E0D}", e);
        return false;
    }
    try {
        etapa(1, textoAguarde());
        removeCopiasSeguranca(pasta);
        QFile::remove(novo);
        QFile::remove(trabalho);

        // The program lets go of the file; then the engine closes it to
        // everyone, unless someone is attached.
        dmPrincipal()->CancelaTransacao();
        dmPrincipal()->DesconectaBanco();
        desconectado = true;
        semTravar([&] { vek::db::desligaBanco(credenciaisAdministrador(banco)); });
        desligado = true;
        // A file in full shutdown with nobody attached is a consistent copy;
        // the tools work on that copy, the original stays closed.
        semTravar([&] {
            if (!QFile::copy(banco, trabalho) || !vek::sys::tornaPrivado(trabalho))
                throw std::runtime_error("não foi possível copiar o arquivo do banco");
            vek::db::religaBanco(credenciaisAdministrador(trabalho));
        });

        // The password goes through the tools' environment.
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("ISC_USER"), usuarioAdministradorBanco());
        ambiente.insert(QStringLiteral("ISC_PASSWORD"), senhaAdministradorBanco());
        const QList<std::pair<QString, QStringList>> comandos{
            {QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), trabalho}},
            {QStringLiteral("gfix"), {QStringLiteral("-m"), QStringLiteral("-i"), trabalho}},
            {QStringLiteral("gbak"), {QStringLiteral("-b"), QStringLiteral("-l"), QStringLiteral("-v"), trabalho, copiaSeguranca}},
            {QStringLiteral("gbak"), {QStringLiteral("-c"), QStringLiteral("-v"), copiaSeguranca, novo}},
        };
        int n = 1;
        for (const auto &[programa, argumentos] : comandos) {
            etapa(++n, textoAguarde());
            QString saida;
            int codigo = 0;
            const bool iniciou = TBackupRestoreRN::ExecutaComando(ferramenta(programa), argumentos,
                                                                  vek::sys::pastaPrograma(), saida, &codigo, ambiente);
            if (!iniciou || codigo != 0)
                vek::log::info(QStringLiteral("Compactação: %1 %2 terminou com %3")
                                   .arg(programa, argumentos.first())
                                   .arg(iniciou ? QString::number(codigo) : QStringLiteral("falha ao iniciar")));
            QCoreApplication::processEvents();
        }
        QFile::remove(copiaSeguranca);
        QFile::remove(trabalho);
        pausa(m_pausaMs);
        const QString finalizando = QStringLiteral("Finalizando processo.") + kQuebra + QStringLiteral(" Por favor aguarde.");
        etapa(TCompactacaoBase::kEtapas, finalizando);
        pausa(m_pausaMs);

        // Only a fresh file that opens may take the old one's place.
        if (!QFile::exists(novo))
            throw std::runtime_error("a compactação não gerou o novo arquivo do banco");
        semTravar([&] { vek::db::Conexao::abre(credenciaisAdministrador(novo))->fecha(); });
        if (m_antesDaTroca)
            m_antesDaTroca();
        // Checked again at the swap: had anyone reached the original since
        // the shutdown, its work would be missing from the fresh file.
        semTravar([&] { confirmaDesligado(banco); });
        // The tools made the fresh file their owner's alone; it takes the
        // place, and so the permissions, of the original.
        QFile::setPermissions(novo, QFile::permissions(banco));
        QFile::remove(antigo);
        if (!QFile::rename(banco, antigo))
            throw std::runtime_error("não foi possível afastar o arquivo do banco");
        if (!QFile::rename(novo, banco)) {
            QFile::rename(antigo, banco);
            throw std::runtime_error("não foi possível pôr o novo arquivo no lugar");
        }
        trocado = true;
        desligado = false; // the original went, in shutdown, with nobody on it
        dmPrincipal()->ConectaBanco();
        desconectado = false;
        QFile::remove(antigo);
        mostra(QStringLiteral("Processo concluído com sucesso."));
        pausa(m_pausaMs);
        mostra(QString());
        return true;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{302A2FC9-2FBD-45B6-BF45-98FB7F010E0D}", e);
    } catch (...) {
        VEK_LOG_ERRO("{302A2FC9-2FBD-45B6-BF45-98FB7F010E0D}", QStringLiteral("falha desconhecida na compactação"));
    }
    // Put the old file back when the fresh one did not open in its place.
    if (trocado && QFile::exists(antigo)) {
        QFile::remove(banco);
        QFile::rename(antigo, banco);
        desligado = true;
    }
    if (desligado) {
        try {
            semTravar([&] { vek::db::religaBanco(credenciaisAdministrador(banco)); });
        } catch (const std::exception &e) {
            VEK_LOG_ERRO("{8E4B1D27-5C3A-4F69-B0D2-7A91C6E3F458}", e);
        }
    }
    QFile::remove(novo);
    QFile::remove(trabalho);
    QFile::remove(copiaSeguranca);
    // The original file is in place and online again; a program that cannot
    // reopen it ends as at start (ConectaBanco says why, and brings back a
    // file left in shutdown, which needs the lock free).
    trava.libera();
    if (desconectado)
        dmPrincipal()->ConectaBanco();
    mostra(QString());
    return false;
}
