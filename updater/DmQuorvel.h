#pragma once
// The updater's database access: the settings file of the program named on
// the command line gives the database; one method per statement on the four
// tables the updater reads or fills. Statements commit one by one, except
// inside a transaction opened with IniciaTransacao (the news replacement).
//
// The updater never shows a window: where the main program would show an
// error box, these methods log and the run ends with a non-zero code.
#include "ObjetosQuorvel.h"
#include "platform/db/Conexao.h"

#include <QString>
#include <memory>
#include <optional>

class TConfigApp;

namespace vek::quorvel {

// Connection data read from a settings file of the program folder.
class TDadosConexao {
public:
    explicit TDadosConexao(const QString &pasta);
    QString CaminhoBanco; // database path (or host/port:path) from the file
    QString IPMaquina;    // this machine's IPv4 address

    // Reads the database of the settings file `arquivo` (a name inside the
    // folder): "MULVETA.ini" from [System] CaminhoFisico, any other from
    // [Caminho Banco] Database. Throws std::runtime_error when the file
    // cannot be read.
    void LeArquivo(const QString &arquivo);
    // The key of the file, empty when absent (ExisteArquivoIni first).
    QString GetValoresIni(const QString &arquivo, const QString &secao, const QString &chave);
    // When "VEKOFFLINE.ini" is asked for and absent, writes the default
    // settings into it. An existing VEKOFFLINE.ini is never touched, and no
    // other file is ever created: the database of another program cannot be
    // guessed.
    void ExisteArquivoIni(const QString &arquivo);

private:
    QString m_pasta;
};

// Why the connection failed (the run ends at once with a non-zero code).
class ErroConexaoQuorvel : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TdmQuorvel {
public:
    // pasta: the updater's folder (settings files, Dados/, firebird/).
    explicit TdmQuorvel(const QString &pasta);
    ~TdmQuorvel(); // FinalizaAcessoDados

    // Connects with the settings file; logs (with the error's GUID) and
    // throws ErroConexaoQuorvel on failure.
    bool InicializaAcessoDados(const QString &arquivoIni);
    // Rolls back an open transaction, disconnects.
    void FinalizaAcessoDados();
    bool conectado() const { return m_conexao && m_conexao->aberta(); }
    const TDadosConexao *DadoConexao() const { return m_dados.get(); }

    // One transaction for the statements that follow, until Commit/Rollback.
    void IniciaTransacao();
    void Commit();
    void Rollback();

    std::optional<TParametroAtualizacao> ObtemParametroAtualizacao();
    bool DeletaTodasNovidades();
    bool InsereMensagens(const TMensagem &mensagem);
    QString ObtemDataUltimaAtualizacao();
    QString ObtemDataUltimoIndiceEconomico();
    void AtualizaSembrio(const TSembrio &sembrio);
    bool ExisteSembrio(const TSembrio &sembrio);
    bool InsereSembrio(const TSembrio &sembrio);
    bool EditaSembrio(const TSembrio &sembrio);
    bool InsereIndiceEconomico(const TIndices &indice);

private:
    // Runs `passo` in the open transaction, or in one of its own that is
    // committed when the step returns.
    template <typename F> auto emTransacao(F passo);

    QString m_pasta;
    std::unique_ptr<TDadosConexao> m_dados;
    std::unique_ptr<db::Conexao> m_conexao;
    std::unique_ptr<db::Transacao> m_transacao;
};

} // namespace vek::quorvel
