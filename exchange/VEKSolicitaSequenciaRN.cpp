/*
 * Decides which endpoint kind a call should go to, and forwards the three sequence operations to a
 * proxy of a given kind. The two halves are not linked here: EscolhaServico probes the hosts and
 * yields a kind, and the caller passes that kind to TSolicitaSequenciaRN or uses the method with
 * the matching prefix. The default probe also stores a refused certificate, which
 * mensagemSemConexao reads later, so that message is meant to be asked for after paraChamada has
 * returned none.
 */
#include "VEKSolicitaSequenciaRN.h"
#include "VEKServicosSequenciasNumericasWs.h"
#include "core/VEKUtils.h"
#include "core/VerificacaoURL.h"
#include <algorithm>

using namespace vek::troca;

namespace vek::troca {

QString mensagemFalhaConexao()
{
    return QStringLiteral(
        "..: FALHA AO RECEBER SEQUÊNCIA NUMÉRICA :..\n\r                        Possíveis causas:  \n\r * Servidor "
        "indisponível no momento.       \n\r * Problemas de conexão com a internet:    \n\r    - Lentidão;          "
        "                  \n\r    - Sem conexão;                         \n\r    - Bloqueio por Proxy;              "
        "    \n\r\n\r Verifique os itens informados e tente novamente e \n\r realize o teste de conexão clicando na "
        "opção: \n\r \"Configurações Gerais / Teste de Conectividade.\" \n\r Caso o erro persista, entre em contato "
        "com a Central.");
}

EscolhaServico::EscolhaServico(const ConfiguracaoServicoSequencia &config, Sonda sonda)
    : m_config(config), m_sonda(std::move(sonda))
{
    // A probe supplied by the caller replaces this one entirely. It cannot fill the refusal
    // fields, so mensagemSemConexao then gives the general text.
    if (!m_sonda) {
        // The smaller value wins: a setting of 60000 is cut to 30000, and one of 10000 stays
        // 10000.
        const int limite = std::min(30000, m_config.tempoLimiteMs);
        // The lambda keeps a pointer to this object, so a copied or moved EscolhaServico would
        // have a probe writing into the old one.
        m_sonda = [this, limite](const QString &url, bool seguro) {
            const ResultadoURL r = verificaURL(url, seguro, limite);
            // A refusal is stored but never cleared. One met in the internet test therefore
            // survives a later intranet test without any, and can still explain the failure to the
            // user.
            if (!r.certificadoRecusado.isEmpty()) {
                m_certificadoRecusado = r.certificadoRecusado;
                m_hostRecusado = r.host;
            }
            return r.disponivel;
        };
    }
}

QString EscolhaServico::mensagemSemConexao() const
{
    if (m_certificadoRecusado.isEmpty())
        return mensagemFalhaConexao();
    // The host was stored together with the certificate refusal, so the two belong to the same
    // probe.
    return QStringLiteral("..: FALHA AO RECEBER SEQUÊNCIA NUMÉRICA :..\n\r\n\r"
                          "O certificado HTTPS do servidor da URX/QK (%1) foi recusado por este computador; por "
                          "isso a conexão segura não foi feita.\n\r\n\r"
                          "Verifique se a data e a hora deste computador estão corretas e se os certificados das "
                          "autoridades certificadoras estão instalados e atualizados. Se a rede da sua empresa "
                          "inspeciona as conexões HTTPS (proxy ou firewall), solicite à TI que libere este "
                          "endereço. Caso o erro persista, entre em contato com a Central.")
        .arg(m_hostRecusado);
}

// Later calls return at once, so it may be called ahead of time or left to paraChamada.
void EscolhaServico::testaInternet()
{
    if (m_testado)
        return;
    // Set before the probe runs: if the probe throws, the test is not repeated and m_internet
    // stays false.
    m_testado = true;
    if (!m_config.versaoTeste)
        m_internet = m_sonda(m_config.enderecoVerificacao(true), true);
}

bool EscolhaServico::intranetDisponivel()
{
    // The setting is checked first, so with the intranet switched off no request is sent. The
    // result is not kept, unlike that of the internet test.
    return m_config.usaIntranet && m_sonda(m_config.enderecoVerificacao(false), false);
}

// The internet answer holds for the life of the object, while the intranet is asked again each
// time. With the internet down and an intranet that answers once and then stops, two calls give
// Intranet and then none.
std::optional<TipoServico> EscolhaServico::paraChamada()
{
    testaInternet();
    // Must come before the look at m_internet, which stays false under the test flag because no
    // probe was made.
    if (m_config.versaoTeste)
        return TipoServico::Teste;
    if (m_internet)
        return TipoServico::Internet;
    if (intranetDisponivel())
        return TipoServico::Intranet;
    return std::nullopt;
}

} // namespace vek::troca

namespace {

// The empty address with true makes the constructor take the kind's WSDL address from the
// settings. The proxy is returned as a base pointer, which the virtual destructor of the base
// allows.
std::unique_ptr<ServicosSequenciasNumericasDorsel> proxy(TipoServico tipo, const ConfiguracaoServicoSequencia &c)
{
    switch (tipo) {
    case TipoServico::Internet: return GetServicosSequenciasNumericasDorselInternet(true, QString(), c);
    case TipoServico::Intranet: return GetServicosSequenciasNumericasDorselIntranet(true, QString(), c);
    // Leaves the switch for the return below, which also gives the function a result on every
    // path.
    case TipoServico::Teste: break;
    }
    return GetServicosSequenciasNumericasDorselTeste(true, QString(), c);
}

} // namespace

// The settings are kept by value, so each proxy made later by this object uses the same ones.
TSolicitaSequenciaRN::TSolicitaSequenciaRN() : m_config(ConfiguracaoServicoSequencia::carrega()) {}
TSolicitaSequenciaRN::TSolicitaSequenciaRN(const ConfiguracaoServicoSequencia &config) : m_config(config) {}

QString TSolicitaSequenciaRN::RecuperarSequenciasDisponiveis(TipoServico tipo, const QString &identificacaoSolicitante,
                                                             const QString &login, const QString &senha,
                                                             const QString &siglaDominio)
{
    // The temporary proxy lives until the end of this statement, long enough for the call; the
    // answer is returned by value.
    return proxy(tipo, m_config)->recuperarSequenciasNumericasDisponiveis(identificacaoSolicitante, login, senha,
                                                                          siglaDominio);
}

QString TSolicitaSequenciaRN::InstalarSequencia(TipoServico tipo, qint64 idSequencia, const QString &hashMaquina,
                                                const QString &login, const QString &senha, const QString &dominio)
{
    return proxy(tipo, m_config)->instalarSequenciaNumerica(idSequencia, hashMaquina, login, senha, dominio);
}

// The two ends and the identifier are all qint64, so the compiler will not notice arguments passed
// in the wrong order.
QString TSolicitaSequenciaRN::CancelarSequencia(TipoServico tipo, qint64 inicioSequencia, qint64 fimSequencia,
                                                qint64 identificadorSequencia, const QString &login,
                                                const QString &senha, const QString &dominio)
{
    return proxy(tipo, m_config)->cancelarSequenciaNumerica(inicioSequencia, fimSequencia, identificadorSequencia,
                                                            login, senha, dominio);
}

// Defines the three operations for one kind: Prefixo is pasted onto the method name and Tipo picks
// the enumerator. With Internet for both, InstalarSequencia becomes InternetInstalarSequencia and
// passes TipoServico::Internet on.
#define VEK_RN_KIND(Prefixo, Tipo)                                                                                   \
    QString TSolicitaSequenciaRN::Prefixo##RecuperarSequenciasDisponiveis(                                           \
        const QString &identificacaoSolicitante, const QString &login, const QString &senha,                         \
        const QString &siglaDominio)                                                                                 \
    {                                                                                                                \
        return RecuperarSequenciasDisponiveis(TipoServico::Tipo, identificacaoSolicitante, login, senha,            \
                                              siglaDominio);                                                         \
    }                                                                                                                \
    QString TSolicitaSequenciaRN::Prefixo##InstalarSequencia(qint64 idSequencia, const QString &hashMaquina,         \
                                                             const QString &login, const QString &senha,             \
                                                             const QString &dominio)                                 \
    {                                                                                                                \
        return InstalarSequencia(TipoServico::Tipo, idSequencia, hashMaquina, login, senha, dominio);                \
    }                                                                                                                \
    QString TSolicitaSequenciaRN::Prefixo##CancelarSequencia(qint64 inicioSequencia, qint64 fimSequencia,            \
                                                             qint64 identificadorSequencia, const QString &login,    \
                                                             const QString &senha, const QString &dominio)           \
    {                                                                                                                \
        return CancelarSequencia(TipoServico::Tipo, inicioSequencia, fimSequencia, identificadorSequencia, login,    \
                                 senha, dominio);                                                                    \
    }

// The resulting names must match the nine declarations in the class, so a new kind needs a line
// here as well as its own declarations.
VEK_RN_KIND(Internet, Internet)
VEK_RN_KIND(Intranet, Intranet)
VEK_RN_KIND(Teste, Teste)
#undef VEK_RN_KIND
