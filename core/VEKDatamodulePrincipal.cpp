#include "VEKDatamodulePrincipal.h"
#include "BackupTabelas.h"
#include "CompactacaoBase.h"
#include "EscritaAdiadaRestauracao.h"
#include "URXFWUtils.h"
#include "EncerraPrograma.h"
#include "MensagensErro.h"
#include "platform/dataset/ConjuntoDados.h"
#include "Relogio.h"
#include "SenhaBanco.h"
#include "log/Log.h"
#include "platform/db/AmbienteFirebird.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/ExecucaoDesenvolvedor.h"
#include "platform/system/MarcadorReinicio.h"
#include "platform/system/PastaPrograma.h"
#include "platform/system/Rede.h"
#include <QCoreApplication>
#include <QDir>
#include <future>
#include <optional>

using namespace vek;

namespace {
TdmPrincipal *g_dmPrincipal = nullptr;
const QString kQuebra = QStringLiteral("\n\r");

// The attach on a thread of its own, started before its target is known:
// waking another core takes about a millisecond, which the reading of the
// settings covers. A target never given (the settings failed) ends the
// thread at once.
class LigacaoAntecipada {
public:
    explicit LigacaoAntecipada(std::function<std::unique_ptr<db::Conexao>(const QString &)> abre)
    {
        m_ligacao = std::async(std::launch::async, [abre = std::move(abre), alvo = m_alvo.get_future()]() mutable {
            return abre(alvo.get());
        });
    }
    // Attaches `banco` there while `enquanto` runs here; the attachment (or
    // its error) comes back to this thread. Should `enquanto` fail, the
    // attach is still waited for and closed.
    std::unique_ptr<db::Conexao> abre(const QString &banco, const std::function<void()> &enquanto)
    {
        m_alvo.set_value(banco);
        enquanto();
        return m_ligacao.get();
    }

private:
    // Destroyed after the promise, whose end releases a thread still waiting
    // for its target; then this waits for the thread.
    std::future<std::unique_ptr<db::Conexao>> m_ligacao;
    std::promise<QString> m_alvo;
};
} // namespace

TdmPrincipal *dmPrincipal() { return g_dmPrincipal; }
void defineDmPrincipal(TdmPrincipal *dm) { g_dmPrincipal = dm; }

QString TdmPrincipal::TextoBaseEmManutencao()
{
    return QStringLiteral("A base de dados está fechada para manutenção (compactação) na máquina servidora.") +
           kQuebra + kQuebra + QStringLiteral("Aguarde alguns minutos e tente novamente.") + kQuebra + kQuebra +
           QStringLiteral("Se a mensagem persistir, inicie o programa na máquina servidora: ao iniciar, ele "
                          "coloca a base de dados novamente em uso.");
}

QString TdmPrincipal::CaminhoIni() { return sys::caminhoNaPasta(NomeArquivoIni); }

TdmPrincipal::TdmPrincipal(std::function<void(TdmPrincipal &)> enquantoConecta) : m_enquantoConecta(std::move(enquantoConecta))
{
    const QString versao = ConfigApp().Versao();
    DefineFontePadroesIni([versao] { return PadroesIni{sys::pastaPrograma(), sys::ipMaquina(), versao}; });

    ConfigApp().CriaArqLog();
    const QString pasta = sys::pastaPrograma();
    if (sys::execucaoDesenvolvedor())
        sys::MarcadorReinicio::remove(pasta);
    if (sys::MarcadorReinicio::existe(pasta)) {
        dialogs::MessageDlg(QStringLiteral("É necessário REINICIAR o computador para a utilização do sistema."),
                            dialogs::Tipo::Informacao, dialogs::Ok);
        throw EncerraPrograma(CodigoSaida::InicioRecusado);
    }
    CriacaoBase();
    ConectaBanco();
}

TdmPrincipal::~TdmPrincipal()
{
    m_transacao.reset();
    if (g_dmPrincipal == this)
        g_dmPrincipal = nullptr;
}

std::unique_ptr<db::Conexao> TdmPrincipal::abreConexao(const QString &banco, int paginasCache) const
{
    return db::Conexao::abre({banco, usuarioAdministradorBanco(), senhaAdministradorBanco(), {}, paginasCache});
}

void TdmPrincipal::ConectaBanco()
{
    // Only work to do beside the attach puts the attach on another thread.
    std::optional<LigacaoAntecipada> antecipada;
    if (m_enquantoConecta)
        antecipada.emplace([this](const QString &banco) { return abreConexao(banco); });
    QString ipServidor, porta, database, ipLocal;
    db::OpcoesFirebird opcoes;
    try {
        const QString ini = CaminhoIni();
        // One look at the network interfaces serves the whole connect.
        ipLocal = sys::ipMaquina();
        m_dadosConexao = std::make_unique<TDadosConexao>(ini, ipLocal);
        ipServidor = GetValoresIni(ini, ChaveIni::SecaoParametros, ChaveIni::IpServidor).trimmed();
        porta = GetValoresIni(ini, ChaveIni::SecaoParametros, ChaveIni::Porta).trimmed();
        database = GetValoresIni(ini, ChaveIni::SecaoCaminhoBanco, ChaveIni::Database).trimmed();
        VerificaChavesConexao(ini, ipServidor, porta, database);
        opcoes.tempoLimiteConexao =
            TempoLimiteConexao(GetValoresIni(ini, ChaveIni::SecaoParametros, ChaveIni::TempoLimiteConexao));
    } catch (const std::exception &e) {
        const QString msg = QString::fromStdString(e.what());
        // Logged first: a stop while the message is up still leaves the reason.
        VEK_LOG_ERRO("{7AC388C0-3FE9-4CE5-92A3-B9C100A8FACE}", msg);
        dialogs::MessageDlg(QStringLiteral("Erro na abertura do arquivo INI : ") + kQuebra + kQuebra + msg,
                            dialogs::Tipo::Erro, dialogs::Ok);
        QCoreApplication::processEvents();
        throw EncerraPrograma(CodigoSaida::InicioRecusado);
    }
    const bool servidor = sys::ehEstaMaquina(ipServidor, ipLocal);
    try {
        // The engine reads its configuration once per process, before the
        // first attachment.
        db::configuraFirebird(sys::pastaPrograma(), opcoes);
        DesconectaBanco();
        m_parametroBanco = ParametroConexao(ipServidor, porta, database, ipLocal);
        // On the server machine a restore that did not end leaves its note.
        if (servidor)
            TEscritaAdiadaRestauracao::RecuperaInterrompida(database);
        try {
            if (antecipada) {
                const auto enquanto = std::exchange(m_enquantoConecta, {});
                m_conexao = antecipada->abre(m_parametroBanco, [&] { enquanto(*this); });
            } else {
                m_conexao = abreConexao(m_parametroBanco);
            }
        } catch (const db::Erro &e) {
            // On the server machine a compaction that died leaves the file
            // shut down; none running, it is brought back and opened.
            if (!servidor || !TCompactacaoBase::PodeSerInterrompida(database, e))
                throw;
            TCompactacaoBase::RecuperaInterrompida(database);
            m_conexao = abreConexao(m_parametroBanco);
        }
    } catch (const std::exception &e) {
        const QString msg = QString::fromStdString(e.what());
        VEK_LOG_ERRO("{825F84EF-50D0-4E9F-BF84-385B5AF42153}", msg);
        // A terminal finds the file shut down while the server machine
        // compacts it, or after a compaction died there: only a start of the
        // program on the server machine brings it back.
        const auto *erroBanco = dynamic_cast<const db::Erro *>(&e);
        const bool manutencao = !servidor && erroBanco && erroBanco->contem(db::gds::shutdown);
        dialogs::MessageDlg(QStringLiteral("Erro na abertura da base: ") + kQuebra + kQuebra +
                                (manutencao ? TextoBaseEmManutencao() : mensagemUsuario(e)),
                            dialogs::Tipo::Erro, dialogs::Ok);
        QCoreApplication::processEvents();
        throw EncerraPrograma(CodigoSaida::InicioRecusado);
    }
    QCoreApplication::processEvents();
}

void TdmPrincipal::DesconectaBanco()
{
    m_transacao.reset();
    if (m_conexao) {
        m_conexao->fecha();
        m_conexao.reset();
    }
    QCoreApplication::processEvents();
}

void TdmPrincipal::ReabreConexao(int paginasCache)
{
    DesconectaBanco();
    m_conexao = abreConexao(m_parametroBanco, paginasCache);
}

bool TdmPrincipal::ExistemOutrasConexoes(int *qtde)
{
    // Reopen so the monitoring snapshot is fresh. An open transaction would be
    // lost by the reconnect anyway: roll it back explicitly.
    CancelaTransacao();
    ReabreConexao();
    // Firebird lists its own system attachments too: count only users'.
    const qint64 n = RetornaValorConsulta(QStringLiteral("SELECT COUNT (*) FROM MON$ATTACHMENTS "
                                                         "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                                         "AND MON$SYSTEM_FLAG = 0"),
                                          0)
                         .inteiro();
    if (qtde)
        *qtde = int(n);
    return n > 0;
}

QString TdmPrincipal::ParametroConexao(const QString &ipServidor, const QString &porta, const QString &caminhoBanco)
{
    return ParametroConexao(ipServidor, porta, caminhoBanco, sys::ipMaquina());
}

QString TdmPrincipal::ParametroConexao(const QString &ipServidor, const QString &porta, const QString &caminhoBanco,
                                       const QString &ipLocal)
{
    // On the server machine (one machine alone included) the file is opened
    // by the embedded engine, with no server running; a terminal goes
    // through the server with the server's own path of the file.
    if (sys::ehEstaMaquina(ipServidor.trimmed(), ipLocal))
        return caminhoBanco;
    return ipServidor.trimmed() + QLatin1Char('/') + porta.trimmed() + QLatin1Char(':') + caminhoBanco;
}

bool TdmPrincipal::TestaConexao(const QString &ipServidor, const QString &porta, const QString &caminhoBanco)
{
    try {
        // Tried the way the program itself would connect with these values.
        auto c = abreConexao(ParametroConexao(ipServidor, porta, caminhoBanco));
        c->fecha();
        return true;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{1F1C81C0-9483-4E8A-97E8-B49A227213D3}", QString::fromStdString(e.what()));
        return false;
    }
}

void TdmPrincipal::IniciaTransacao()
{
    if (TransacaoAtiva())
        CancelaTransacao();
    m_transacao = MainConnection().iniciaTransacao();
}

void TdmPrincipal::ConfirmaTransacao()
{
    if (TransacaoAtiva())
        m_transacao->commit();
    m_transacao.reset();
}

void TdmPrincipal::CancelaTransacao()
{
    if (TransacaoAtiva())
        m_transacao->rollback();
    m_transacao.reset();
}

qint64 TdmPrincipal::RetornaProximoCodigo(const QString &gerador)
{
    if (auto *t = TransacaoAtual())
        return MainConnection().proximoValor(gerador, *t);
    auto t = MainConnection().iniciaTransacao();
    const qint64 v = MainConnection().proximoValor(gerador, *t);
    t->commit();
    return v;
}

db::Valor TdmPrincipal::RetornaValorConsulta(const QString &sql, const db::Valor &padrao)
{
    ConsultaPrincipal q(*this, sql);
    q.executa();
    return q.proxima() ? q.valor(0) : padrao;
}

bool TdmPrincipal::VerificaCamposObrigatorios(const QList<CampoObrigatorio> &campos)
{
    QCoreApplication::processEvents();
    if (const CampoObrigatorio *c = primeiroCampoVazio(campos)) {
        if (c->focaliza)
            c->focaliza();
        throw ECampoObrigatorio(c->nome, QStringLiteral("\n\rCampo (") + c->rotuloExibido() +
                                             QStringLiteral(") de preenchimento obrigatorio"));
    }
    return false;
}

QString TdmPrincipal::RetornaQtdeNumerosDisponiveis(const QString &codEmitente)
{
    ConsultaPrincipal q(*this, QStringLiteral("SELECT COUNT(NUMERO_NOTA) FROM SEQUENCIA_NUMERICA "
                                              "where COD_EMITENTE = :COD_EMITENTE and COD_STATUS = 1"));
    q.define(QStringLiteral("COD_EMITENTE"), codEmitente);
    q.executa();
    return QString::number(q.proxima() ? q.valor(0).inteiro() : 0);
}

bool TdmPrincipal::ExisteSequenciaEmitente()
{
    ConsultaPrincipal q(*this, QStringLiteral("SELECT FIRST 1 1 FROM SEQUENCIA_NUMERICA "
                                              "WHERE COD_EMITENTE = :COD_EMITENTE"));
    q.define(QStringLiteral("COD_EMITENTE"), m_codEmitenteAtual);
    q.executa();
    return q.proxima();
}

QDateTime TdmPrincipal::RetornaDataUltimaEmissao()
{
    ConsultaPrincipal q(*this, QStringLiteral("SELECT MAX (DATA_EMISSAO) FROM NOTA_FISCAL "
                                              "WHERE COD_EMITENTE = :COD_EMITENTE AND COD_STATUS in (5,6)"));
    q.define(QStringLiteral("COD_EMITENTE"), m_codEmitenteAtual);
    q.executa();
    const QDateTime d = q.proxima() ? q.valor(0).dataHora() : QDateTime();
    return d.isValid() ? d : vek::dataHoraZero();
}

int TdmPrincipal::RetornaQtdeUsuarios()
{
    return int(RetornaValorConsulta(QStringLiteral("SELECT COUNT(*) FROM USUARIOS WHERE COD_PERFIL <> 0"), 0)
                   .inteiro());
}

void TdmPrincipal::ExpurgaBase()
{
    // The order matters: invoices without items go before the copies and
    // items of vanished invoices are cleared.
    static const char *const comandos[] = {
        "DELETE FROM NOTA_FISCAL N WHERE N.COD_STATUS = 4",
        "DELETE FROM NOTA_FISCAL N WHERE NOT EXISTS "
        "(SELECT * FROM NF_ITENS_NOTA I WHERE I.SQ_NOTA_FISCAL = N.SQ_NOTA_FISCAL)",
        "DELETE FROM REMET_DESTIN_TRANSP RDT WHERE NOT EXISTS "
        "(SELECT * FROM LOGRADOURO L WHERE L.COD_USUARIO = RDT.COD_REMET_DEST_TRANSP)",
        "DELETE FROM SEQUENCIA_NUMERICA S WHERE NOT EXISTS "
        "(SELECT * FROM EMITENTE E WHERE E.COD_EMITENTE = S.COD_EMITENTE)",
        "DELETE FROM NF_REMETENTE I WHERE NOT EXISTS "
        "(SELECT * FROM NOTA_FISCAL N WHERE N.SQ_NOTA_FISCAL = I.SQ_NOTA_FISCAL)",
        "DELETE FROM NF_DESTINATARIO I WHERE NOT EXISTS "
        "(SELECT * FROM NOTA_FISCAL N WHERE N.SQ_NOTA_FISCAL = I.SQ_NOTA_FISCAL)",
        "DELETE FROM NF_TRANSPORTADOR I WHERE NOT EXISTS "
        "(SELECT * FROM NOTA_FISCAL N WHERE N.SQ_NOTA_FISCAL = I.SQ_NOTA_FISCAL)",
        "DELETE FROM NF_ITENS_NOTA I WHERE NOT EXISTS "
        "(SELECT * FROM NOTA_FISCAL N WHERE N.SQ_NOTA_FISCAL = I.SQ_NOTA_FISCAL)",
        // Numbers still needed stay: free (1), used or cancelled and not yet
        // transmitted (2, 3: the transmission turns them into 5, 6), of a
        // corrupt invoice (7), and those a claim holds (0 and negative
        // tokens). Deleting them would make the later status updates hit
        // nothing.
        "DELETE FROM SEQUENCIA_NUMERICA WHERE COD_STATUS > 0 AND COD_STATUS NOT IN (1, 2, 3, 7)",
    };
    for (const char *sql : comandos) {
        IniciaTransacao();
        {
            ConsultaPrincipal q(*this, QString::fromLatin1(sql));
            q.executa();
        }
        ConfirmaTransacao();
    }
}

ConsultaPrincipal::ConsultaPrincipal(TdmPrincipal &dm, const QString &sql)
{
    db::Transacao *t = dm.TransacaoAtual();
    if (!t) {
        m_propria = dm.MainConnection().iniciaTransacao();
        t = m_propria.get();
    }
    m_consulta = std::make_unique<db::Consulta>(*t, sql);
}

ConsultaPrincipal::~ConsultaPrincipal()
{
    m_consulta.reset();
    // A statement whose caller gave up half-way changes nothing on its own.
    if (m_propria)
        m_propria->rollback();
}

void ConsultaPrincipal::terminaPropria()
{
    if (m_propria && m_propria->ativa())
        m_propria->commit();
}

void ConsultaPrincipal::executa()
{
    m_consulta->executa();
    if (!m_consulta->ehSelecao())
        terminaPropria(); // a RETURNING row stays readable after the commit
}

bool ConsultaPrincipal::proxima()
{
    if (m_consulta->proxima())
        return true;
    terminaPropria();
    return false;
}

bool TdmPrincipal::VerificaCamposObrigatorios(vek::dataset::ConjuntoDados &cds)
{
    QList<CampoObrigatorio> campos;
    for (const auto &s : cds.situacaoCampos())
        campos << CampoObrigatorio{s.nome, s.rotulo, s.obrigatorio, s.valor,
                                   [&cds, n = s.nome] { cds.focaControle(cds.campo(n)); }};
    return VerificaCamposObrigatorios(campos);
}

vek::dataset::Provedor TdmPrincipal::Provedor()
{
    return vek::dataset::Provedor{[this]() -> vek::db::Conexao & { return MainConnection(); },
                                  [this] { return TransacaoAtual(); }};
}

QString TdmPrincipal::PastaTrabalhoBackup()
{
    return TURXUtils::RetornaDiretorioTemp() + QStringLiteral("Backup/");
}

QStringList TdmPrincipal::ExportaTabelasBackup()
{
    return vek::backup::ExportaTabelas(PastaTrabalhoBackup());
}

QString TdmPrincipal::SalvaTabelaXML(const vek::packet::Pacote &pacote, const QString &pasta, const QString &nome)
{
    return vek::backup::SalvaTabelaXML(pacote, pasta, nome);
}
