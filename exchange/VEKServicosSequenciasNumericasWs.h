#pragma once
// The numeric-sequence service's contract, bound to its three endpoint kinds
// (internet, intranet, pre-production test): SOAP 1.1 document/literal
// wrapped, UTF-8, empty SOAPAction, wrapper elements in the service's
// namespace, parameters and return elements unqualified.
//
// One proxy lives for one call: it fetches the kind's WSDL, takes the
// endpoint the WSDL publishes (on the same server only, see
// vek::soap::ClienteSoap::enderecoPorWsdl), posts the request and returns
// the return element's text ("" when the element is absent). Failures reach
// the caller unchanged: Exception2 for the service's own fault, the SOAP
// layer's exceptions otherwise.
#include "ConfiguracaoServicoSequencia.h"
#include "platform/soap/Soap.h"
#include <QString>
#include <memory>

// The service's fault: a SOAP fault whose detail is its namespace's
// "Exception" element with one child "message".
class Exception2 : public vek::soap::ErroSoap {
public:
    explicit Exception2(const QString &message) : ErroSoap(message), m_message(message) {}
    QString message_() const { return m_message; }

private:
    QString m_message;
};

class ServicosSequenciasNumericasDorsel {
public:
    static inline const QString kServico = QStringLiteral("ServicosSequenciasNumericasVEKService");
    static inline const QString kPorta = QStringLiteral("ServicosSequenciasNumericasVEKPort");

    // Addr empty: the kind's WSDL address (UseWSDL) or its direct address.
    ServicosSequenciasNumericasDorsel(vek::troca::TipoServico tipo, bool UseWSDL, const QString &Addr,
                                      const vek::troca::ConfiguracaoServicoSequencia &config);
    virtual ~ServicosSequenciasNumericasDorsel() = default;

    vek::troca::TipoServico tipo() const { return m_tipo; }

    QString cancelarSequenciaNumerica(qint64 inicioSequencia, qint64 fimSequencia,
                                      qint64 identificadorSequenciaNumerica, const QString &login,
                                      const QString &senha, const QString &dominio);
    QString instalarSequenciaNumerica(qint64 idSequencia, const QString &hashMaquina, const QString &login,
                                      const QString &senha, const QString &dominio);
    QString recuperarSequenciasNumericasDisponiveis(const QString &identificacaoSolicitante, const QString &login,
                                                    const QString &senha, const QString &siglaDominio);

    // The request of each operation, as sent (for the golden tests).
    static vek::soap::Chamada chamadaCancelar(const QString &ns, qint64 inicio, qint64 fim, qint64 id,
                                              const QString &login, const QString &senha, const QString &dominio);
    static vek::soap::Chamada chamadaInstalar(const QString &ns, qint64 id, const QString &hash,
                                              const QString &login, const QString &senha, const QString &dominio);
    static vek::soap::Chamada chamadaRecuperar(const QString &ns, const QString &identificacao,
                                               const QString &login, const QString &senha, const QString &sigla);

private:
    QString executa(const vek::soap::Chamada &chamada);

    vek::troca::TipoServico m_tipo;
    bool m_usaWsdl;
    QString m_endereco;
    vek::troca::ConfiguracaoServicoSequencia m_config;
};

class ServicosSequenciasNumericasDorselInternet : public ServicosSequenciasNumericasDorsel {
public:
    using ServicosSequenciasNumericasDorsel::ServicosSequenciasNumericasDorsel;
};
class ServicosSequenciasNumericasDorselIntranet : public ServicosSequenciasNumericasDorsel {
public:
    using ServicosSequenciasNumericasDorsel::ServicosSequenciasNumericasDorsel;
};
class ServicosSequenciasNumericasDorselTeste : public ServicosSequenciasNumericasDorsel {
public:
    using ServicosSequenciasNumericasDorsel::ServicosSequenciasNumericasDorsel;
};

std::unique_ptr<ServicosSequenciasNumericasDorselInternet>
GetServicosSequenciasNumericasDorselInternet(bool UseWSDL, const QString &Addr,
                                             const vek::troca::ConfiguracaoServicoSequencia &config);
std::unique_ptr<ServicosSequenciasNumericasDorselIntranet>
GetServicosSequenciasNumericasDorselIntranet(bool UseWSDL, const QString &Addr,
                                             const vek::troca::ConfiguracaoServicoSequencia &config);
std::unique_ptr<ServicosSequenciasNumericasDorselTeste>
GetServicosSequenciasNumericasDorselTeste(bool UseWSDL, const QString &Addr,
                                          const vek::troca::ConfiguracaoServicoSequencia &config);
