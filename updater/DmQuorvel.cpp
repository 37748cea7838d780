/*
 * Opens the Firebird database named by a settings file and runs the updater's statements on it.
 * TDadosConexao supplies the path, InicializaAcessoDados turns it into m_conexao, and the
 * statement methods pass a lambda to emTransacao, which picks the transaction.
 * InicializaAcessoDados has to succeed first, since without a connection emTransacao throws. The
 * statement methods catch their errors and answer with false, an empty optional or a fixed date,
 * so a caller that opened a transaction must look at these results to choose between Commit and
 * Rollback.
 */
#include "DmQuorvel.h"
#include "RnQuorvel.h"
#include "core/SenhaBanco.h"
#include "core/VEKLibDB.h"
#include "log/Log.h"
#include "platform/db/AmbienteFirebird.h"
#include "platform/db/Consulta.h"
#include "platform/inifile/IniFile.h"
#include "platform/system/Rede.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vek::quorvel {

namespace {

const QString kVekIni = QStringLiteral("VEKOFFLINE.ini");
const QString kQuebra = QStringLiteral("\n\r");

QString dataBr(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

TDadosConexao::TDadosConexao(const QString &pasta) : IPMaquina(sys::ipMaquina()), m_pasta(pasta) {}

void TDadosConexao::ExisteArquivoIni(const QString &arquivo)
{
    if (arquivo != kVekIni)
        return;
    QFile f(QDir(m_pasta).filePath(kVekIni));
    if (f.exists())
        return;
    // NewOnly: a file the main program writes meanwhile is never replaced.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // Another process may have created the file between exists and open; that file is then
        // used and this is not a failure.
        if (f.exists())
            return;
        throw std::runtime_error(QStringLiteral("Não foi possível criar %1: %2").arg(f.fileName(), f.errorString()).toStdString());
    }
    // The main program's defaults, without the keys only it knows.
    const QByteArray bytes = ConteudoIniPadrao(PadroesIni{m_pasta, IPMaquina, QString()}, false);
    // A short write counts as a failure too, so a cut-off file is not taken as written.
    if (f.write(bytes) != bytes.size())
        throw std::runtime_error(QStringLiteral("Não foi possível gravar %1").arg(f.fileName()).toStdString());
}

QString TDadosConexao::GetValoresIni(const QString &arquivo, const QString &secao, const QString &chave)
{
    // The order matters: the default VEKOFFLINE.ini has to be in place before the existence check
    // below, which keeps a missing file from being read as one with empty keys.
    ExisteArquivoIni(arquivo);
    const QString caminho = QDir(m_pasta).filePath(arquivo);
    if (!QFileInfo::exists(caminho))
        throw std::runtime_error(QStringLiteral("Arquivo não encontrado: %1").arg(caminho).toStdString());
    const ini::IniFile ini(caminho);
    return ini.le(secao, chave);
}

void TDadosConexao::LeArquivo(const QString &arquivo)
{
    QString banco;
    if (arquivo == u"MULVETA.ini")
        banco = GetValoresIni(arquivo, QStringLiteral("System"), QStringLiteral("CaminhoFisico"));
    else
        banco = GetValoresIni(arquivo, QStringLiteral("Caminho Banco"), QStringLiteral("Database"));
    // Blank text becomes empty here and is rejected by InicializaAcessoDados. With the folder
    // /opt/vek, "dados/base.fdb" becomes "/opt/vek/dados/base.fdb", while "servidor/3050:base"
    // stays as it is because of the colon.
    banco = banco.trimmed();
    // A relative path is the program folder's; "host/port:path" goes to a
    // server as written.
    if (!banco.isEmpty() && QDir::isRelativePath(banco) && !banco.contains(u':'))
        banco = QDir(m_pasta).filePath(banco);
    CaminhoBanco = banco;
}

TdmQuorvel::TdmQuorvel(const QString &pasta) : m_pasta(pasta) {}

TdmQuorvel::~TdmQuorvel() { FinalizaAcessoDados(); }

bool TdmQuorvel::InicializaAcessoDados(const QString &arquivoIni)
{
    // Two try blocks keep the causes apart in the log: this one covers the settings file, the next
    // one the database. Both end in ErroConexaoQuorvel, which executaQuorvel turns into SemBase.
    try {
        m_dados = std::make_unique<TDadosConexao>(m_pasta);
        m_dados->LeArquivo(arquivoIni);
    } catch (const std::exception &e) {
        const QString msg = QString::fromUtf8(e.what());
        VEK_LOG_ERRO("{7AC388C0-3FE9-4CE5-92A3-B9C100A8FACE}",
                     QStringLiteral("Erro na abertura do arquivo INI : ") + kQuebra + kQuebra + msg);
        throw ErroConexaoQuorvel(msg.toStdString());
    }
    try {
        if (m_dados->CaminhoBanco.isEmpty())
            throw std::runtime_error(QStringLiteral("O arquivo %1 não informa a base de dados.").arg(arquivoIni).toStdString());
        // The engine reads its configuration once, before the first
        // attachment; the program and the updater share it.
        db::configuraFirebird(m_pasta);
        // A connection left from an earlier call is closed before the new one is opened, so a
        // repeated call replaces it.
        FinalizaAcessoDados();
        m_conexao = db::Conexao::abre(
            {m_dados->CaminhoBanco, usuarioAdministradorBanco(), senhaAdministradorBanco(), QString()});
    } catch (const std::exception &e) {
        const QString msg = QString::fromUtf8(e.what());
        VEK_LOG_ERRO("{825F84EF-50D0-4E9F-BF84-385B5AF42153}",
                     QStringLiteral("Erro na abertura da base: ") + kQuebra + kQuebra + msg);
        throw ErroConexaoQuorvel(msg.toStdString());
    }
    return true;
}

// May be called repeatedly: with nothing open, both pointers are null and nothing happens. The
// transaction goes first because it was started on the connection.
void TdmQuorvel::FinalizaAcessoDados()
{
    m_transacao.reset(); // an unfinished transaction is rolled back
    if (m_conexao) {
        // The destructor runs this too, and an exception leaving a destructor would end the
        // program, so a failed close is dropped.
        try {
            m_conexao->fecha();
        } catch (...) {
        }
        m_conexao.reset();
    }
}

void TdmQuorvel::IniciaTransacao()
{
    if (!conectado())
        throw std::runtime_error("Base de dados não conectada.");
    m_transacao = m_conexao->iniciaTransacao();
}

void TdmQuorvel::Commit()
{
    // If commit throws, the reset below is not reached and m_transacao stays set, so that Rollback
    // can still deal with it. Without a transaction this does nothing.
    if (m_transacao)
        m_transacao->commit();
    m_transacao.reset();
}

void TdmQuorvel::Rollback()
{
    // A transaction that is no longer active is just released, without a rollback call.
    if (m_transacao && m_transacao->ativa())
        m_transacao->rollback();
    m_transacao.reset();
}

// Gives the step the caller's transaction when one is active and leaves the commit to the caller;
// otherwise it starts one for this step alone. For example, DeletaTodasNovidades and two
// InsereMensagens after IniciaTransacao share one transaction, but without it they make three
// commits. The body has to stand above its callers, since its auto return type must be deduced
// before use.
template <typename F> auto TdmQuorvel::emTransacao(F passo)
{
    if (!conectado())
        throw std::runtime_error("Base de dados não conectada.");
    if (m_transacao && m_transacao->ativa())
        return passo(*m_transacao);
    auto t = m_conexao->iniciaTransacao();
    // A void step has no value to hold across the commit, and auto r would not compile for it,
    // hence the separate branch. If the step throws, commit is skipped and the local transaction
    // is dropped unfinished.
    if constexpr (std::is_void_v<decltype(passo(*t))>) {
        passo(*t);
        t->commit();
    } else {
        // The result is held back until the commit has succeeded; if commit throws, the caller
        // sees the error and not r.
        auto r = passo(*t);
        t->commit();
        return r;
    }
}

std::optional<TParametroAtualizacao> TdmQuorvel::ObtemParametroAtualizacao()
{
    try {
        return emTransacao([](db::Transacao &t) -> std::optional<TParametroAtualizacao> {
            db::Consulta q(t, QStringLiteral("SELECT COD_APLICATIVO, VERSAO_APLICATIVO FROM TB_CONFIG_ATUAL_ONLINE"));
            q.executa();
            // Only the first row is read. An empty table and a failed query both give nullopt,
            // which executaQuorvel reports as a failed run.
            if (!q.proxima())
                return std::nullopt;
            TParametroAtualizacao p;
            p.SetCodAplicativo(int(q.valor(0).inteiro()));
            p.SetVersaoSistema(q.valor(1).texto());
            return p;
        });
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// True means that the statement ran, even if the table was already empty: the row count is not
// consulted here, unlike in the inserts.
bool TdmQuorvel::DeletaTodasNovidades()
{
    try {
        emTransacao([](db::Transacao &t) {
            db::Consulta q(t, QStringLiteral("DELETE FROM TB_MENSAGENS_ONLINE "));
            q.executa();
        });
        return true;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{F3EEB76A-A734-425B-94DA-8E7FE65912D1}", e);
        return false;
    }
}

bool TdmQuorvel::InsereMensagens(const TMensagem &m)
{
    try {
        return emTransacao([&](db::Transacao &t) {
            db::Consulta q(t, QStringLiteral(
                                  "INSERT INTO TB_MENSAGENS_ONLINE (ID_MENSAGENS_ONLINE, COD_MENSAGEM, DS_TITULO, "
                                  "DS_MENSAGEM, DT_MENSAGEM) VALUES (:ID_MENSAGENS_ONLINE, :COD_MENSAGEM, :DS_TITULO, "
                                  ":DS_MENSAGEM, :DT_MENSAGEM)"));
            q.define(QStringLiteral("ID_MENSAGENS_ONLINE"), m.CodMensagem)
                .define(QStringLiteral("COD_MENSAGEM"), m.CodMensagem)
                .define(QStringLiteral("DS_TITULO"), m.TituloMensagem)
                .define(QStringLiteral("DS_MENSAGEM"), m.Mensagem())
                .define(QStringLiteral("DT_MENSAGEM"), m.DataInclusao);
            q.executa();
            // The count is read while the query and its transaction still exist. Zero rows gives
            // false without a log entry, since only exceptions are logged here.
            return q.linhasAfetadas() > 0;
        });
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{A819DC1F-AE73-43F3-9DB2-7E4A23023506}", e);
        return false;
    }
}

QString TdmQuorvel::ObtemDataUltimaAtualizacao()
{
    QString data;
    try {
        data = emTransacao([](db::Transacao &t) {
            // MAX over an empty table still returns one row, holding NULL, so emptiness has to be
            // tested with a query of its own first.
            db::Consulta existe(t, QStringLiteral("SELECT 1 FROM TB_SEMBRIO"));
            existe.executa();
            if (!existe.proxima())
                return QStringLiteral("01/01/2017");
            existe.fechaCursor();
            db::Consulta q(t, QStringLiteral("SELECT MAX(DT_ALTERACAO) FROM TB_SEMBRIO"));
            q.executa();
            q.proxima();
            // Only the day is kept: a latest change on 5 March 2024 at 14:30 gives 05/03/2024.
            return dataBr(q.valor(0).dataHora().date());
        });
    } catch (const std::exception &) {
        // A failed query falls back to the same date as an empty table, and the error text is not
        // logged.
        data = QStringLiteral("01/01/2017");
    }
    logInfo(QStringLiteral(" - Data da última atualização: ") + data + u'.');
    return data;
}

QString TdmQuorvel::ObtemDataUltimoIndiceEconomico()
{
    QString data;
    try {
        data = emTransacao([](db::Transacao &t) {
            db::Consulta existe(t, QStringLiteral("SELECT 1 FROM TB_INDICE_ECONOMICO"));
            existe.executa();
            // The same empty-table test as in ObtemDataUltimaAtualizacao, with other dates:
            // 01/12/2016 when there are no rows, 31/12/2016 when the query fails.
            if (!existe.proxima())
                return QStringLiteral("01/12/2016");
            existe.fechaCursor();
            db::Consulta q(t, QStringLiteral("SELECT MAX(DT_TRELVIK) FROM TB_INDICE_ECONOMICO"));
            q.executa();
            q.proxima();
            return dataBr(q.valor(0).data());
        });
    } catch (const std::exception &) {
        data = QStringLiteral("31/12/2016");
    }
    logInfo(QStringLiteral(" - Data da última atualização índice econômico: ") + data + u'.');
    return data;
}

// Lookup and write are separate emTransacao calls, so outside an open transaction each one commits
// by itself. The result of the write is not passed on; an exception in it shows only in the log.
void TdmQuorvel::AtualizaSembrio(const TSembrio &s)
{
    if (ExisteSembrio(s))
        EditaSembrio(s);
    else
        InsereSembrio(s);
}

bool TdmQuorvel::ExisteSembrio(const TSembrio &s)
{
    try {
        // Converted before emTransacao is entered, so a code that is not a whole number starts no
        // transaction; the catch below answers false.
        const int codigo = codigoInteiro(s.CodCampoAplicativo());
        return emTransacao([&](db::Transacao &t) {
            db::Consulta q(t, QStringLiteral("SELECT * FROM TB_SEMBRIO WHERE CD_CAMPO_APLICATIVO = :CD_CAMPO_APLICATIVO"));
            q.define(QStringLiteral("CD_CAMPO_APLICATIVO"), codigo);
            q.executa();
            return q.proxima();
        });
    } catch (const std::exception &) {
        // A failed lookup looks like a missing record, so AtualizaSembrio goes on to
        // InsereSembrio, which logs its own failure.
        return false;
    }
}

bool TdmQuorvel::InsereSembrio(const TSembrio &s)
{
    try {
        const int codigo = codigoInteiro(s.CodCampoAplicativo());
        QString conteudo = s.DescConteudoAjuda();
        // One pass halves a run of spaces: four become two. SetDescConteudoAjuda has already made
        // one such pass, so four spaces in its input are stored as one.
        conteudo.replace(QStringLiteral("  "), QStringLiteral(" "));
        return emTransacao([&](db::Transacao &t) {
            db::Consulta q(t, QStringLiteral(
                                  "INSERT INTO TB_SEMBRIO (CD_CAMPO_APLICATIVO, DS_TITULO_AJUDA, DS_CONTEUDO_AJUDA, "
                                  "DT_ALTERACAO) VALUES (:CD_CAMPO_APLICATIVO, :DS_TITULO_AJUDA, :DS_CONTEUDO_AJUDA, "
                                  ":DT_ALTERACAO)"));
            q.define(QStringLiteral("CD_CAMPO_APLICATIVO"), codigo)
                .define(QStringLiteral("DS_TITULO_AJUDA"), s.DescTituloAjuda())
                .define(QStringLiteral("DS_CONTEUDO_AJUDA"), conteudo)
                .define(QStringLiteral("DT_ALTERACAO"), s.DataAlteracao);
            q.executa();
            return q.linhasAfetadas() > 0;
        });
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{2EEF4214-56A6-4ABB-B757-7245A9EFFF39}", e);
        return false;
    }
}

bool TdmQuorvel::EditaSembrio(const TSembrio &s)
{
    try {
        const int codigo = codigoInteiro(s.CodCampoAplicativo());
        return emTransacao([&](db::Transacao &t) {
            db::Consulta q(t, QStringLiteral(
                                  "UPDATE TB_SEMBRIO SET DS_TITULO_AJUDA = :DS_TITULO_AJUDA, DS_CONTEUDO_AJUDA = "
                                  ":DS_CONTEUDO_AJUDA, DT_ALTERACAO = :DT_ALTERACAO WHERE CD_CAMPO_APLICATIVO = "
                                  ":CD_CAMPO_APLICATIVO"));
            q.define(QStringLiteral("CD_CAMPO_APLICATIVO"), codigo)
                .define(QStringLiteral("DS_TITULO_AJUDA"), s.DescTituloAjuda())
                .define(QStringLiteral("DS_CONTEUDO_AJUDA"), s.DescConteudoAjuda())
                .define(QStringLiteral("DT_ALTERACAO"), s.DataAlteracao);
            q.executa();
            // False without a log entry when no record has this code, because the UPDATE then
            // matches no row.
            return q.linhasAfetadas() > 0;
        });
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{1F54E43A-9BE7-46DC-97F1-1D1369B896CD}", e);
        return false;
    }
}

bool TdmQuorvel::InsereIndiceEconomico(const TIndices &i)
{
    try {
        // There is no lookup first, unlike in AtualizaSembrio. If the database refuses the row,
        // the exception is logged and the caller gets false.
        return emTransacao([&](db::Transacao &t) {
            db::Consulta q(t, QStringLiteral("INSERT INTO TB_INDICE_ECONOMICO (DT_TRELVIK, VLR_TRELVIK) VALUES "
                                             "(:DT_TRELVIK, :VLR_TRELVIK)"));
            q.define(QStringLiteral("DT_TRELVIK"), i.DataIndice).define(QStringLiteral("VLR_TRELVIK"), i.ValorIndice);
            q.executa();
            return q.linhasAfetadas() > 0;
        });
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{F8867861-A1AD-48FF-B9AA-6BE882556244}", e);
        return false;
    }
}

} // namespace vek::quorvel
