#pragma once
// The main data module: the one database connection of the program, its one
// explicit transaction, the current emitter and the logged-in user.
#include "CamposObrigatorios.h"
#include "URXFWdm.h"
#include "VEKLibDB.h"
#include "platform/db/Consulta.h"
#include "platform/dataset/Provedor.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace vek::dataset { class ConjuntoDados; }
namespace vek::packet { class Pacote; }

class TdmPrincipal : public TDM {
public:
    // Opens the log, refuses to start while a restart is pending and connects.
    // Ends the program (EncerraPrograma) after showing the message of a
    // pending restart, an unreadable INI or an unreachable database.
    // `enquantoConecta` runs on this thread while the engine attaches on
    // another (the engine's first attach of a process takes some 25 ms); it
    // is given this module, complete but for its connection.
    explicit TdmPrincipal(std::function<void(TdmPrincipal &)> enquantoConecta = {});
    ~TdmPrincipal() override;

    // Connection
    void ConectaBanco();
    void DesconectaBanco();
    // Closes the connection and opens it again on the same database, with a
    // cache of that many pages when given (errors reach the caller; the
    // connection is then closed).
    void ReabreConexao(int paginasCache = 0);
    // Counts the other user attachments to the database (the connection is
    // closed and reopened first, so the monitoring tables are read afresh).
    bool ExistemOutrasConexoes(int *qtde = nullptr);
    // What the program opens for these settings: the file itself on the
    // server machine (embedded engine), ipServidor/porta:caminhoBanco on a
    // terminal.
    static QString ParametroConexao(const QString &ipServidor, const QString &porta, const QString &caminhoBanco);
    // The same, with this machine's address already looked up.
    static QString ParametroConexao(const QString &ipServidor, const QString &porta, const QString &caminhoBanco,
                                    const QString &ipLocal);
    // Tries a temporary connection opened as ConectaBanco would open it.
    bool TestaConexao(const QString &ipServidor, const QString &porta, const QString &caminhoBanco);
    QString ParametroBanco() const { return m_parametroBanco; }
    const TDadosConexao *DadosConexao() const { return m_dadosConexao.get(); }

    // The one explicit transaction of the process. Starting one rolls back
    // the one still open; confirming or cancelling none does nothing.
    void IniciaTransacao();
    void ConfirmaTransacao();
    void CancelaTransacao();
    bool TransacaoAtiva() const { return m_transacao && m_transacao->ativa(); }
    vek::db::Transacao *TransacaoAtual() const { return TransacaoAtiva() ? m_transacao.get() : nullptr; }

    // GEN_ID(gerador, 1); the name must match [A-Z0-9_$]+.
    qint64 RetornaProximoCodigo(const QString &gerador);
    // First column of the first row, or the default when there is no row.
    vek::db::Valor RetornaValorConsulta(const QString &sql, const vek::db::Valor &padrao);

    // Lets pending window messages run, then walks the fields in order: the
    // first required one that is null or blank gets the focus and
    // ECampoObrigatorio is raised with LF CR + "Campo (" + label +
    // ") de preenchimento obrigatorio". Returns false when every field is
    // filled (callers read false as complete).
    bool VerificaCamposObrigatorios(const QList<CampoObrigatorio> &campos);
    // The same over a dataset's fields in their order; the field that fails
    // gets the focus of its bound control.
    bool VerificaCamposObrigatorios(vek::dataset::ConjuntoDados &cds);

    // What the registers' datasets run on: the main connection, inside the
    // explicit transaction when one is open.
    vek::dataset::Provedor Provedor();

    // Free numbers (status 1) of the emitter, as text.
    QString RetornaQtdeNumerosDisponiveis(const QString &codEmitente);
    // The current emitter has any number at all.
    bool ExisteSequenciaEmitente();
    // Issue date of the current emitter's newest transmitted invoice
    // (statuses 5, 6); vek::dataHoraZero() when there is none.
    QDateTime RetornaDataUltimaEmissao();
    // Users other than the hidden built-in account (profile 0).
    int RetornaQtdeUsuarios();

    // Backup of the registers: the ten tables of the backup (the modules
    // register them, core/BackupTabelas.h), each written as a packet through
    // the backup byte transform into PastaTrabalhoBackup() + entry + ".xml".
    // The work folder is emptied and created first. It is a folder of the
    // program's own (its Temp folder's "Backup"), never below the backup
    // folder the administrator chose, so emptying it cannot reach anyone's
    // files. Returns the ten paths in export order; an entry without a
    // registration (vek::backup::ETabelaNaoRegistrada) or an error of the
    // export reaches the caller.
    QStringList ExportaTabelasBackup();
    static QString PastaTrabalhoBackup();
    // pasta + nome + ".xml": the packet through the byte transform.
    static QString SalvaTabelaXML(const vek::packet::Pacote &pacote, const QString &pasta, const QString &nome);

    // Removes what the database no longer needs, one committed statement at
    // a time: drafts, invoices without items, parties without address,
    // numbers of deleted emitters, party copies and items of deleted
    // invoices, and numbers no invoice needs any more (free numbers stay,
    // and so do numbers in use, cancelled, of corrupt invoices, or claimed).
    // Each statement runs in a transaction of its own (so a transaction the
    // caller left open is rolled back first). An error reaches the caller
    // with that statement's transaction still open; the statements before it
    // stay committed.
    void ExpurgaBase();

    // Schema upgrades (VEKAtualizacaoVersao.cpp): one step per version of
    // the chain, each run only at its source version, true on success. A
    // failed step rolls back its open transaction and logs; the statements
    // it had already committed stay (guards make a rerun skip them).
    bool AtualizaVersao1_01_00();
    bool AtualizaVersao1_02_00();
    bool AtualizaVersao1_02_01();
    bool AtualizaVersao1_02_02();
    bool AtualizaVersao1_02_03();
    bool AtualizaVersao1_02_04();
    bool AtualizaVersao1_03_00();
    bool AtualizaVersao1_04_00();
    bool AtualizaVersao1_04_01();
    // Generators past the stored codes, the program version in
    // TB_CONFIG_ATUAL_ONLINE, VersaoAnterior := the step's source version.
    void AjustesPosAtualizacao();
    // Every invoice checksum computed again (saved drafts excepted).
    void RecalculaURXCRCNotas();
    // The user column exists in the user table (names upper-cased).
    bool ExisteCampo(const QString &campo, const QString &tabela);

    QString CodEmitenteAtual() const { return m_codEmitenteAtual; }
    void SetCodEmitenteAtual(const QString &codigo) { m_codEmitenteAtual = codigo; }
    QString CodUsuarioLogado() const { return m_codUsuarioLogado; }
    void SetCodUsuarioLogado(const QString &codigo) { m_codUsuarioLogado = codigo; }

    static QString CaminhoIni();
    // What a terminal says when the server machine's database is shut down
    // (a compaction runs there, or one died there).
    static QString TextoBaseEmManutencao();

private:
    std::unique_ptr<vek::db::Conexao> abreConexao(const QString &banco, int paginasCache = 0) const;

    std::function<void(TdmPrincipal &)> m_enquantoConecta;
    std::unique_ptr<TDadosConexao> m_dadosConexao;
    std::unique_ptr<vek::db::Transacao> m_transacao;
    QString m_parametroBanco;
    QString m_codEmitenteAtual;
    QString m_codUsuarioLogado;
};

// A statement on the main connection. It runs inside the explicit transaction
// when one is active; otherwise in a short one of its own that commits when
// the statement is done (a SELECT: when its rows are read or it is destroyed).
class ConsultaPrincipal {
public:
    ConsultaPrincipal(TdmPrincipal &dm, const QString &sql);
    ~ConsultaPrincipal();

    ConsultaPrincipal &define(const QString &nome, const vek::db::Valor &valor)
    {
        m_consulta->define(nome, valor);
        return *this;
    }
    void executa();
    bool proxima();
    vek::db::Valor valor(int i) const { return m_consulta->valor(i); }
    vek::db::Valor valor(const QString &coluna) const { return m_consulta->valor(coluna); }
    const QList<vek::db::Valor> &linha() const { return m_consulta->linha(); }
    const QList<vek::db::Coluna> &colunas() const { return m_consulta->colunas(); }
    quint64 linhasAfetadas() const { return m_consulta->linhasAfetadas(); }

private:
    void terminaPropria();
    std::unique_ptr<vek::db::Transacao> m_propria;
    std::unique_ptr<vek::db::Consulta> m_consulta;
};

// The process-wide instance (set by the program body and by test fixtures).
TdmPrincipal *dmPrincipal();
void defineDmPrincipal(TdmPrincipal *dm);
