/*
 * Makes and restores the encrypted backup archive of the application's database, and holds related
 * helpers for random names, running external tools and compacting the database. A backup exports
 * the tables to files, packs them into one password-protected archive and deletes the files. A
 * restore goes the other way: the archive is copied to a private folder, every table is extracted
 * and checked there, and only then are the modules run inside one database transaction. The class
 * methods own the work folders around these operations, while the free functions of the same name
 * do the archive work. MotivoRecusaRestauracao reads conditions installed beforehand through
 * DefineImpedimentosRestauracao.
 */
#include "VEKBackupRestoreRN.h"

#include "AtualizacaoBase.h"
#include "BackupTabelas.h"
#include "CompactacaoBase.h"
#include "EscritaAdiadaRestauracao.h"
#include "UnidadeTrabalho.h"
#include "Relogio.h"
#include "SenhaBanco.h"
#include "URXFWUtils.h"
#include "VEKDatamodulePrincipal.h"
#include "VEKLibDB.h"
#include "VEKUtils.h"
#include "VEKdmParamentros.h"
#include "log/Log.h"
#include "platform/db/CacheConsultas.h"
#include "platform/db/Conexao.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/packet/Pacote.h"
#include "platform/system/ArquivoPrivado.h"
#include "platform/system/PastaPrograma.h"
#include "platform/system/Rede.h"
#include "platform/text/FormatoBr.h"
#include "platform/zip/ArquivoZip.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <optional>

#include <sys/stat.h>

namespace dialogs = vek::dialogs;

namespace {

const QString kQuebra = QStringLiteral("\n\r");

// The restore order of the modules.
const QStringList &ordemRestauracao()
{
    // Each name serves twice: as the key of the registered module and, with ".xml" added, as the
    // extracted file, so "Emitente" reads Emitente.xml. The list is separate from
    // TabelasExportacao: a table exported but absent here is extracted and checked, yet never
    // written to the database.
    static const QStringList ordem{
        QStringLiteral("Emitente"),       QStringLiteral("Produtos"),
        QStringLiteral("RemetenteDestinatarioTransportador"), QStringLiteral("Usuarios"),
        QStringLiteral("Nota_Fiscal"),    QStringLiteral("Itens_Nota"),
        QStringLiteral("DestinatarioNF"), QStringLiteral("RemententeNF"),
        QStringLiteral("TransportadorNF"), QStringLiteral("Logradouro")};
    return ordem;
}

QStringList nomesArquivos()
{
    // These names must match the archive's entries, and their count decides whether an archive is
    // complete.
    QStringList nomes;
    for (const QString &t : vek::backup::TabelasExportacao())
        nomes << t + QStringLiteral(".xml");
    return nomes;
}

// Shared by the whole process. It starts with whatever the type defaults to, and
// MotivoRecusaRestauracao skips any hook still unset.
ImpedimentosRestauracao g_impedimentos;

const QString kMensagemCorrompido = QStringLiteral(
    "Este arquivo encontra-se corrompido tornado-o inutilizável como arquivo para restauração.");

} // namespace

// Replaces the whole set at once; hooks from an earlier call are not merged with the new ones.
void DefineImpedimentosRestauracao(ImpedimentosRestauracao impedimentos) { g_impedimentos = std::move(impedimentos); }

void DescartaBackupsInterrompidos(const QString &pasta)
{
    // A blank path, spaces included, ends here, so no search starts without a real folder name.
    if (pasta.trimmed().isEmpty())
        return;
    for (const QString &arquivo : vek::zip::descartaInterrompidos(pasta, QStringLiteral("BKP_VEK*.vek")))
        vek::log::info(QStringLiteral("Arquivo de backup interrompido excluído: ") + QDir::toNativeSeparators(arquivo));
}

// Expects table files that sit in a folder of their own, because that whole folder is deleted on
// every way out. Returns true only when the archive was written and the parameters were updated;
// each failure shows its own dialog first.
bool RealizaBackup(const QStringList &arquivos, const QString &pasta)
{
    // Whether the archive is written, refused or fails, the table files
    // cannot serve another: the next backup exports anew.
    const auto descartaTabelas = qScopeGuard([&arquivos] {
        // The folder is taken from the first name in sorted order, and its entire content goes
        // with it. An empty list deletes nothing.
        QStringList ordenados = arquivos;
        std::sort(ordenados.begin(), ordenados.end());
        if (!ordenados.isEmpty())
            ExcluiDiretorio(QFileInfo(ordenados.first()).absolutePath());
    });
    try {
        const auto parametros = dmParamentros()->CarregaParametros();
        // The backup runs only on the machine whose address is configured as the database server;
        // a workstation is refused before any file is created.
        if (!vek::sys::ehEstaMaquina(parametros->IpServidor(), RetornaIPLocal())) {
            dialogs::MessageDlg(QStringLiteral("Falha na realização do backup. O usuário não tem permissão para gravação em: ") +
                                    pasta,
                                dialogs::Tipo::Erro, dialogs::Ok);
            return false;
        }
        // One reading of the clock feeds the file name, the archive comment and UltimoBackup, so
        // the three agree. The name carries year down to second in fixed width, so names sort by
        // time, and it fits the BKP_VEK*.vek pattern used when clearing interrupted backups.
        const QDateTime agora = vek::agora();
        const QString nome = QDir(pasta).filePath(QStringLiteral("BKP_VEK") +
                                                  agora.toString(QStringLiteral("yyyyMMddhhmmss")) +
                                                  QStringLiteral(".vek"));
        QStringList ordenados = arquivos;
        std::sort(ordenados.begin(), ordenados.end());
        // A negative size counts as zero and cannot shrink the total: sizes 500, -1 and 300 give
        // 800, not 799.
        qint64 soma = 0;
        for (const QString &a : std::as_const(ordenados))
            soma += std::max<qint64>(0, RetornaTamanhoArquivo(a));
        // A missing folder has no free space either; say what is wrong.
        if (!QFileInfo(pasta).isDir()) {
            dialogs::MessageDlg(QStringLiteral("Falha na realização do backup. O diretório de backup não existe: ") +
                                    pasta,
                                dialogs::Tipo::Erro, dialogs::Ok);
            return false;
        }
        // What killed backups left here only takes up room.
        DescartaBackupsInterrompidos(pasta);
        // Compares against the plain sizes, before compression. It comes after the interrupted
        // archives are removed so that the room they held is counted as free.
        if (!ExisteEspacoLivre(pasta, soma)) {
            dialogs::MessageDlg(QStringLiteral("Não existe espaço livre suficiente para realizar o backup em ") + pasta,
                                dialogs::Tipo::Erro, dialogs::Ok);
            return false;
        }

        vek::zip::OpcoesArquivo opcoes;
        opcoes.senha = senhaArquivoBackup().toLatin1();
        // Only the text before the first " - " of the version is kept: "1.2 - x" becomes "1.2".
        opcoes.comentario = QStringLiteral("Backup VEKOFFLINE (Padrão Novo) - Versão: ") +
                            TURXUtils::RetornaVersao().section(QStringLiteral(" - "), 0, 0) + QStringLiteral(" - ") +
                            vek::text::formataDataHora(agora);
        opcoes.nivel = vek::backup::kNivelCompressao;
        bool gravado = true;
        // A failed write is logged and remembered here, then reported after the handler with a
        // message asking the user to try again. Exceptions of other types go on to the outer
        // handlers.
        try {
            vek::zip::escreveArquivo(nome, ordenados, opcoes, [](qint64 feitos, qint64 total) {
                vek::backup::InformaProgresso(vek::backup::kEtapaArquivo, feitos, total);
            });
        } catch (const vek::zip::ErroZip &e) {
            VEK_LOG_ERRO("{0E7C4B19-6A2D-4F83-9C51-D8B3A7E2F064}", e.mensagem());
            gravado = false;
        }
        if (!gravado) {
            dialogs::MessageDlg(QStringLiteral("Falha na realização do backup. Tente novamente."), dialogs::Tipo::Erro,
                                dialogs::Ok);
            return false;
        }
        // Reached only once the archive is complete, so a failed write leaves the previously
        // recorded backup date in place.
        dmParamentros()->AtualizaParametro(QStringLiteral("PrimeiroBackup"), QStringLiteral("0"));
        dmParamentros()->AtualizaParametro(QStringLiteral("UltimoBackup"), vek::text::formataDataHora(agora));
        dmParamentros()->GravaDataUltimoBackup();
        dialogs::MessageDlg(QStringLiteral("BACKUP REALIZADO COM SUCESSO.") + kQuebra +
                                QStringLiteral("Seu arquivo encontra-se no diretório: ") + nome,
                            dialogs::Tipo::Informacao, dialogs::Ok);
        return true;
    } catch (const vek::sys::SegredoExposto &e) {
        // The user must learn which file and how to mend it.
        VEK_LOG_ERRO("{5AD7AC2D-BCAB-4AAA-9E99-5434BAF4FDD5}", e);
        dialogs::MessageDlg(QStringLiteral("Falha na realização do backup.") + kQuebra + e.mensagem(),
                            dialogs::Tipo::Erro, dialogs::Ok);
        return false;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{5AD7AC2D-BCAB-4AAA-9E99-5434BAF4FDD5}", e);
        dialogs::MessageDlg(QStringLiteral("Falha na realização do backup."), dialogs::Tipo::Erro, dialogs::Ok);
        return false;
    }
}

// Extracts into the folder that holds the archive and leaves the plain tables there, so the caller
// must pass a copy in a private folder and delete it afterwards. Returns true only if every module
// restored its table.
bool RealizaRestauracao(const QString &arquivo)
{
    try {
        QFileInfo info(arquivo);
        // A missing or zero-byte file ends the restore without a dialog; the caller sees only
        // false.
        if (!info.exists() || info.size() == 0)
            return false;
        if (!ArquivoZipValido(arquivo)) {
            dialogs::MessageDlg(kMensagemCorrompido, dialogs::Tipo::Erro, dialogs::Ok);
            return false;
        }
        const QString pasta = info.absolutePath();
        const QStringList nomes = nomesArquivos();
        // Before the archive is read: a refused password file is not a
        // damaged archive.
        const QByteArray senha = senhaArquivoBackup().toLatin1();
        // Everything is read and checked before the first table is touched:
        // a wrong password, a damaged entry, a missing table or an unreadable
        // packet change nothing.
        QHash<QString, qint64> linhas;
        qint64 bytes = 0; // of the plain table files
        // Protects linhas and bytes, which the extraction callback changes from several threads.
        std::mutex guarda;
        try {
            // Each table's transform undone in memory and its packet checked
            // whole as it comes out of the archive; the plain file written once.
            const auto extracao = vek::zip::extraiConhecidas(
                arquivo, senha, nomes, pasta,
                [](qint64 feitos, qint64 total) { vek::backup::InformaProgresso(vek::backup::kEtapaArquivo, feitos, total); },
                [&linhas, &bytes, &guarda](const QString &nome, QByteArray conteudo) {
                    // The transform comes first, since the check needs the plain packet. Both run
                    // before the lock is taken, so tables are processed in parallel and wait for
                    // each other only to record their totals.
                    TransformaBytesBackupNoLugar(conteudo);
                    const qint64 quantas = vek::packet::Pacote::verifica(conteudo);
                    std::lock_guard<std::mutex> trava(guarda); // tables come out side by side
                    bytes += conteudo.size();
                    linhas.insert(nome, quantas);
                    return conteudo;
                });
            // If 10 names are expected and 9 come out, this throws into the handler just below,
            // and the archive is reported as corrupt with the database still untouched.
            if (extracao.extraidas.size() != nomes.size())
                throw vek::zip::ErroZip(QStringLiteral("o arquivo não contém as %1 tabelas do backup").arg(nomes.size()));
        } catch (const std::exception &e) {
            VEK_LOG_ERRO("{A41F7C2E-93B8-4D5A-8E06-2C7B19F5D3E8}", e);
            dialogs::MessageDlg(kMensagemCorrompido, dialogs::Tipo::Erro, dialogs::Ok);
            return false;
        }

        // The pages are written without waiting for the disk one by one and
        // flushed once at the end; on a terminal (through a server) as they are.
        std::optional<TEscritaAdiadaRestauracao> escrita;
        // An empty path means there is no local database file to tune, and the restore goes on
        // with normal writes.
        if (const QString banco = TEscritaAdiadaRestauracao::ArquivoDaConexao(*dmPrincipal()); !banco.isEmpty()) {
            try {
                escrita.emplace(*dmPrincipal(), banco, bytes);
            } catch (const std::exception &e) {
                // Deferred writing only saves time: if it cannot be set up, the optional stays
                // empty and the restore continues without it.
                VEK_LOG_ERRO("{3B6E0F4A-8C21-4D7E-9A55-1F2C7D9E4B80}", e);
            }
        }
        // One failed table does not stop the others. If nine of ten succeed, the nine are still
        // committed and the function returns false.
        bool todas = true;
        {
            // One unit of work for the whole restore: every module's own units
            // join it (a failed one takes back only its rows), and the database
            // commits once instead of several times per invoice.
            UnidadeTrabalho unidade(*dmPrincipal());
            {
                // The modules run the same few statements for every row:
                // prepared once each for the whole restore.
                vek::db::CacheConsultas consultas(dmPrincipal()->MainConnection());
                for (const QString &tabela : ordemRestauracao()) {
                    // Row count found during extraction, used only as the progress total; a name
                    // not in the hash gives 0.
                    const qint64 quantidade = linhas.value(tabela + QStringLiteral(".xml"));
                    vek::backup::InformaProgresso(tabela, 0, quantidade);
                    // A table with no registered module counts as failed, and its file is not
                    // read.
                    const auto registrada = vek::backup::TabelaRegistrada(tabela);
                    const bool ok =
                        registrada && registrada->restaura(QDir(pasta).filePath(tabela + QStringLiteral(".xml")));
                    todas = todas && ok;
                    vek::backup::InformaProgresso(tabela, quantidade, quantidade);
                }
                // The invoices come back before their party copies: their
                // headers' copies of the party names are filled once all are in.
                if (const auto &r = vek::atualizacao::recalculos(); r.partesNotas)
                    r.partesNotas();
            }
            // The statement cache is already gone here, because its scope closes before the
            // commit. An exception thrown earlier skips this line and ends in the handlers below.
            unidade.confirma();
        }
        // Runs after the commit, so that the final flush covers the committed pages too.
        if (escrita)
            escrita->termina();
        return todas;
    } catch (const vek::sys::SegredoExposto &e) {
        VEK_LOG_ERRO("{6AC6DE51-0B56-4C31-96DA-0244266E2950}", e);
        dialogs::MessageDlg(e.mensagem(), dialogs::Tipo::Erro, dialogs::Ok);
        return false;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{6AC6DE51-0B56-4C31-96DA-0244266E2950}", e);
        return false;
    }
}

// Exports the tables, then hands them to the free function, which deletes them when it ends. If
// the export itself throws, that cleanup never starts, so the work folder is removed here instead.
bool TBackupRestoreRN::RealizaBackup(const QString &pasta)
{
    QStringList arquivos;
    try {
        arquivos = dmPrincipal()->ExportaTabelasBackup();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{5AD7AC2D-BCAB-4AAA-9E99-5434BAF4FDD5}", e);
        // The tables exported before the failure serve no archive.
        vek::sys::removePastaTrabalho(TdmPrincipal::PastaTrabalhoBackup());
        dialogs::MessageDlg(QStringLiteral("Falha na realização do backup."), dialogs::Tipo::Erro, dialogs::Ok);
        vek::zip::descartaAntecipadas();
        return false;
    }
    // The leading :: is required: inside the class, the plain name finds this method and not the
    // free function.
    const bool ok = ::RealizaBackup(arquivos, pasta);
    // A refused backup leaves its tables' compression unused.
    vek::zip::descartaAntecipadas();
    return ok;
}

// Works on a copy, so the user's archive is only read and the extracted tables stay inside one
// work folder, removed both before and after. A failed copy returns false without a dialog.
bool TBackupRestoreRN::RealizaRestauracao(const QString &arquivo)
{
    const QString pasta = vek::sys::caminhoNaPasta(QStringLiteral("Dados/tempDados"));
    // Private, and a link in its place is taken away, never followed: the
    // tables come out here in plain form.
    vek::sys::removePastaTrabalho(pasta);
    bool ok = false;
    const QString copia = QDir(pasta).filePath(QFileInfo(arquivo).fileName());
    // Order matters: QFile::copy does not overwrite, so the folder must be fresh, and it carries
    // over the source's permissions, so the copy is made private before it is opened.
    if (vek::sys::criaPastaPrivada(pasta) && QFile::copy(arquivo, copia) && vek::sys::tornaPrivado(copia)) {
        ok = ::RealizaRestauracao(copia);
        if (ok) {
            // Done only after a complete restore; a blank VersaoAnterior leaves Versao as it is.
            const QString anterior = dmParamentros()->RetornaParametro(QStringLiteral("VersaoAnterior")).trimmed();
            if (!anterior.isEmpty())
                dmParamentros()->AtualizaParametro(QStringLiteral("Versao"), anterior);
        }
    }
    vek::sys::removePastaTrabalho(pasta);
    return ok;
}

// Returns the reason to show the user, or an empty string when the restore may go ahead. The first
// condition that applies wins, so one call reports one obstacle at a time.
QString TBackupRestoreRN::MotivoRecusaRestauracao()
{
    const QString ip = GetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::IpServidor);
    if (!vek::sys::ehEstaMaquina(ip, RetornaIPLocal()))
        return QStringLiteral("A restauração do backup só é permitida SE feita do mesmo computador onde está instalado o "
                              "banco de dados.");
    const ImpedimentosRestauracao &impedimentos = g_impedimentos;
    // A hook that was not installed is passed over and does not block the restore.
    if (impedimentos.notasPendentes && impedimentos.notasPendentes() > 0)
        return QStringLiteral("Existem arquivos pendentes de transmissão. Transmita as notas antes de restaurar o backup.");
    if (impedimentos.lotesDisponiveis && impedimentos.lotesDisponiveis())
        return QStringLiteral("Existem sequencias numéricas ainda não utilizadas. Cancele todas as sequências "
                              "disponíveis antes de realizar a restauração do backup.");
    // Filled in by the call below and used for the number shown in the message.
    int qtde = 0;
    if (dmPrincipal()->ExistemOutrasConexoes(&qtde))
        return QStringLiteral("Existem ") + QString::number(qtde) +
               QStringLiteral(" usuários conectados a esta base. Solicite que os mesmos finalizem a aplicação para "
                              "poder restaurar o backup.");
    return {};
}

// Draws each character independently, so repeats can occur. A tipo outside 1 to 7, or a tamanho of
// zero or less, gives an empty string.
QString TBackupRestoreRN::GeraNomeAleatorio(int tamanho, int tipo)
{
    static const QString digitos = QStringLiteral("1234567890");
    static const QString maiusculas = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    static const QString minusculas = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    QString alfabeto;
    switch (tipo) {
    case 1: alfabeto = digitos + maiusculas + minusculas; break;
    case 2: alfabeto = digitos + maiusculas; break;
    case 3: alfabeto = digitos + minusculas; break;
    case 4: alfabeto = maiusculas + minusculas; break;
    case 5: alfabeto = digitos; break;
    case 6: alfabeto = maiusculas; break;
    case 7: alfabeto = minusculas; break;
    default: return {};
    }
    QString r;
    // bounded excludes its upper limit: tipo 2 has 36 characters, so the index runs from 0 to 35.
    for (int i = 0; i < tamanho; ++i)
        r += alfabeto.at(QRandomGenerator::global()->bounded(alfabeto.size()));
    return r;
}

// Runs a tool to its end, with no time limit, while the application keeps handling events. True
// means only that the tool started; success must be read from codigo, which may be null. Output is
// appended to saida, which is not cleared first.
bool TBackupRestoreRN::ExecutaComando(const QString &programa, const QStringList &argumentos, const QString &pasta,
                                      QString &saida, int *codigo, const QProcessEnvironment &ambiente)
{
    QProcess processo;
    processo.setProgram(programa);
    processo.setArguments(argumentos);
    processo.setWorkingDirectory(pasta);
    processo.setProcessEnvironment(ambiente);
    processo.setProcessChannelMode(QProcess::MergedChannels);
    // A tool that asks for input reads end of file at once instead of waiting for an answer nobody
    // can type.
    processo.setStandardInputFile(QProcess::nullDevice());
    // Runs in the child process only, leaving the application's own mask alone. Files the tool
    // creates are closed to group and others: a requested 0666 becomes 0600.
    processo.setChildProcessModifier([] { ::umask(077); });
    QEventLoop laco;
    QObject::connect(&processo, &QProcess::readyRead, &laco,
                     [&] { saida += QString::fromLocal8Bit(processo.readAll()); });
    QObject::connect(&processo, &QProcess::finished, &laco, &QEventLoop::quit);
    // A failed start emits no finished signal, so it must end the loop itself. Other errors are
    // left alone; a crash still emits finished.
    QObject::connect(&processo, &QProcess::errorOccurred, &laco, [&](QProcess::ProcessError erro) {
        if (erro == QProcess::FailedToStart)
            laco.quit();
    });
    processo.start();
    if (!processo.waitForStarted(-1)) {
        if (codigo)
            *codigo = -1;
        return false;
    }
    // A loop ended before the tool (the application ends, or an exception
    // left an event handler) ends the tool too, its exit code then -1: it is
    // not left behind, working on files whoever comes next takes over.
    struct Encerra {
        QProcess &processo;
        ~Encerra()
        {
            if (processo.state() != QProcess::NotRunning) {
                processo.kill();
                processo.waitForFinished(-1);
            }
        }
    };
    {
        // The inner block makes the destructor run before the exit status is read below, so a tool
        // killed there is reported as -1.
        Encerra encerra{processo};
        // A quick tool may already have ended during waitForStarted. Its quit would then have come
        // before exec, and the loop would wait forever.
        if (processo.state() != QProcess::NotRunning)
            laco.exec();
    }
    // Collects what arrived after the last readyRead was handled.
    saida += QString::fromLocal8Bit(processo.readAll());
    if (codigo)
        *codigo = processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1;
    return true;
}

// Builds a new compaction object for each call and gives it the tools folder and the pause before
// executa starts the work; its result is returned unchanged.
bool TBackupRestoreRN::CompactaBase(const QString &caminhoBanco)
{
    TCompactacaoBase compactacao(caminhoBanco);
    compactacao.DefinePastaFerramentas(m_pastaFerramentas);
    compactacao.DefinePausaMs(m_pausaMs);
    return compactacao.executa();
}
