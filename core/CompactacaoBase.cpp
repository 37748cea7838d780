#include "CompactacaoBase.h"

#include "SenhaBanco.h"
#include "URXFWUtils.h"
#include "VEKBackupRestoreRN.h"
#include "VEKDatamodulePrincipal.h"
#include "log/Log.h"
#include "platform/db/Conexao.h"
#include "platform/system/PastaPrograma.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

#include <exception>
#include <stdexcept>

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
    linha->start();
    laco.exec();
    linha->wait();
    delete linha;
    if (erro)
        std::rethrow_exception(erro);
}

vek::db::ParametrosConexao credenciais(const QString &banco)
{
    vek::db::ParametrosConexao p;
    p.banco = banco;
    p.usuario = usuarioAdministradorBanco();
    p.senha = senhaAdministradorBanco();
    return p;
}

} // namespace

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
        vek::db::Conexao::abre(credenciais(banco))->fecha();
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
    const QString novo = pasta.filePath(QLatin1Char('_') + info.fileName());
    const QString trabalho = pasta.filePath(QLatin1Char('_') + info.fileName() + QStringLiteral(".trabalho"));
    const QString antigo = pasta.filePath(info.fileName() + QStringLiteral(".anterior"));
    const auto etapa = [](int n, const QString &cabecalho) { mostra(cabecalho + kQuebra + TextoEtapa(n)); };
    bool desconectado = false;
    bool desligado = false; // the original is in shutdown and must come back online
    bool trocado = false;
    try {
        etapa(1, textoAguarde());
        for (const QString &velho : pasta.entryList({QStringLiteral("*.GBK")}, QDir::Files))
            QFile::remove(pasta.filePath(velho));
        QFile::remove(novo);
        QFile::remove(trabalho);

        // The program lets go of the file; then the engine closes it to
        // everyone, unless someone is attached.
        dmPrincipal()->CancelaTransacao();
        dmPrincipal()->DesconectaBanco();
        desconectado = true;
        semTravar([&] { vek::db::desligaBanco(credenciais(banco)); });
        desligado = true;
        // A file in full shutdown with nobody attached is a consistent copy;
        // the tools work on that copy, the original stays closed.
        semTravar([&] {
            if (!QFile::copy(banco, trabalho))
                throw std::runtime_error("não foi possível copiar o arquivo do banco");
            vek::db::religaBanco(credenciais(trabalho));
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
        semTravar([&] { vek::db::Conexao::abre(credenciais(novo))->fecha(); });
        if (m_antesDaTroca)
            m_antesDaTroca();
        // Checked again at the swap: had anyone reached the original since
        // the shutdown, its work would be missing from the fresh file.
        semTravar([&] { confirmaDesligado(banco); });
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
            semTravar([&] { vek::db::religaBanco(credenciais(banco)); });
        } catch (const std::exception &e) {
            VEK_LOG_ERRO("{8E4B1D27-5C3A-4F69-B0D2-7A91C6E3F458}", e);
        }
    }
    QFile::remove(novo);
    QFile::remove(trabalho);
    QFile::remove(copiaSeguranca);
    // The original file is in place and online again; a program that cannot
    // reopen it ends as at start (ConectaBanco says why).
    if (desconectado)
        dmPrincipal()->ConectaBanco();
    mostra(QString());
    return false;
}
