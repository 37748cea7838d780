#pragma once
// TSolicitaSequenciaRN: the only way the program calls the numeric-sequence
// service: three operations on each of three endpoint kinds. Each call makes
// a fresh proxy (which fetches the kind's WSDL), calls, and returns the
// answer text; failures reach the caller unchanged.
//
// EscolhaServico: which kind each call of one user action goes to.
//  - the log component's test flag: the Test kind, no reachability test;
//  - otherwise the internet web host's "/ganto" is tested once per action
//    over HTTPS; reachable: the Internet kind for every call;
//  - not reachable: before each call the intranet web host's "/ganto" is
//    tested over HTTP and the Intranet kind used when it answers, unless the
//    setting UsaIntranet switched the intranet off; otherwise no kind (the
//    caller shows the FALHA warning and calls nothing).
#include "ConfiguracaoServicoSequencia.h"
#include <QString>
#include <functional>
#include <optional>

namespace vek::troca {

// The warning shown when no endpoint can be reached.
QString mensagemFalhaConexao();

class EscolhaServico {
public:
    // url, secure -> reachable (status 200 or 302).
    using Sonda = std::function<bool(const QString &url, bool seguro)>;

    // Null sonda: VerificaURLDisponivel, bounded by the settings' time-out
    // (30 s at most).
    explicit EscolhaServico(const ConfiguracaoServicoSequencia &config, Sonda sonda = {});
    // The default sonda reports to this object.
    EscolhaServico(const EscolhaServico &) = delete;
    EscolhaServico &operator=(const EscolhaServico &) = delete;

    // The one internet test of the action (none under the test flag).
    void testaInternet();
    // The kind of the next call, or none.
    std::optional<TipoServico> paraChamada();
    // What the user reads when no service can be called: the certificate's
    // refusal when that was the cause, else mensagemFalhaConexao().
    QString mensagemSemConexao() const;

private:
    bool intranetDisponivel();

    ConfiguracaoServicoSequencia m_config;
    Sonda m_sonda;
    bool m_testado = false;
    bool m_internet = false;
    QString m_certificadoRecusado;
    QString m_hostRecusado;
};

} // namespace vek::troca

class TSolicitaSequenciaRN {
public:
    // Default: the program's settings.
    TSolicitaSequenciaRN();
    explicit TSolicitaSequenciaRN(const vek::troca::ConfiguracaoServicoSequencia &config);

    QString InternetRecuperarSequenciasDisponiveis(const QString &identificacaoSolicitante, const QString &login,
                                                   const QString &senha, const QString &siglaDominio);
    QString InternetInstalarSequencia(qint64 idSequencia, const QString &hashMaquina, const QString &login,
                                      const QString &senha, const QString &dominio);
    QString InternetCancelarSequencia(qint64 inicioSequencia, qint64 fimSequencia, qint64 identificadorSequencia,
                                      const QString &login, const QString &senha, const QString &dominio);
    QString IntranetRecuperarSequenciasDisponiveis(const QString &identificacaoSolicitante, const QString &login,
                                                   const QString &senha, const QString &siglaDominio);
    QString IntranetInstalarSequencia(qint64 idSequencia, const QString &hashMaquina, const QString &login,
                                      const QString &senha, const QString &dominio);
    QString IntranetCancelarSequencia(qint64 inicioSequencia, qint64 fimSequencia, qint64 identificadorSequencia,
                                      const QString &login, const QString &senha, const QString &dominio);
    QString TesteRecuperarSequenciasDisponiveis(const QString &identificacaoSolicitante, const QString &login,
                                                const QString &senha, const QString &siglaDominio);
    QString TesteInstalarSequencia(qint64 idSequencia, const QString &hashMaquina, const QString &login,
                                   const QString &senha, const QString &dominio);
    QString TesteCancelarSequencia(qint64 inicioSequencia, qint64 fimSequencia, qint64 identificadorSequencia,
                                   const QString &login, const QString &senha, const QString &dominio);

    // The same three operations on a kind chosen at run time.
    QString RecuperarSequenciasDisponiveis(vek::troca::TipoServico tipo, const QString &identificacaoSolicitante,
                                           const QString &login, const QString &senha, const QString &siglaDominio);
    QString InstalarSequencia(vek::troca::TipoServico tipo, qint64 idSequencia, const QString &hashMaquina,
                              const QString &login, const QString &senha, const QString &dominio);
    QString CancelarSequencia(vek::troca::TipoServico tipo, qint64 inicioSequencia, qint64 fimSequencia,
                              qint64 identificadorSequencia, const QString &login, const QString &senha,
                              const QString &dominio);

    const vek::troca::ConfiguracaoServicoSequencia &configuracao() const { return m_config; }

private:
    vek::troca::ConfiguracaoServicoSequencia m_config;
};
