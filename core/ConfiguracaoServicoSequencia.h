#pragma once
// Where and how the department's numeric-sequence service is reached. Every
// value is a setting of the program, read from the INI's [ServicoSequencia]
// section; a key left out keeps its default. The default hosts are
// placeholders (ServicosPadrao.h): an installation sets the real ones in the
// settings window, which writes these keys.
//
//   [ServicoSequencia]
//   HostInternet=servicos.example.gov      service and "/ganto" web host, HTTPS
//   HostIntranet=ws.intranet.example.gov   intranet service host, HTTP
//   HostWebIntranet=www.intranet.example.gov  intranet "/ganto" web host, HTTP
//   HostTeste=preproducao.example.gov      pre-production service host, HTTP
//   UsaIntranet=1                          0: never fall back to the intranet
//   Namespace=http://...                   the service's target namespace
//   TempoLimite=60000                      ms per request (WSDL, call, probe)
//   LimiteNumerosLote=100000               largest batch an answer may bring
//
// A host may carry a port ("host:8080"); without one each kind uses its
// scheme's default port.
#include "ServicosPadrao.h"
#include <QString>
#include <QUrl>

namespace vek::troca {

enum class TipoServico { Internet, Intranet, Teste };

struct ConfiguracaoServicoSequencia {
    QString hostInternet = servicos::kHostInternet;
    QString hostIntranet = servicos::kHostIntranet;
    QString hostWebIntranet = servicos::kHostWebIntranet;
    QString hostTeste = servicos::kHostTeste;
    bool usaIntranet = true;
    QString namespaceServico = QStringLiteral("http://servicos.sequencias.vek.urx.qk.example/");
    int tempoLimiteMs = 60000;
    qint64 limiteNumerosLote = 100000;
    // The log component's test flag: every call goes to the Test kind.
    bool versaoTeste = false;

    // The INI of the program (its [ServicoSequencia] keys) and the log
    // component's test flag; defaults where a key is absent or unreadable.
    static ConfiguracaoServicoSequencia carrega();
    static ConfiguracaoServicoSequencia carrega(const QString &caminhoIni);

    // "<scheme>://<host>/ws/ServicosSequenciasNumericasVEKService?wsdl"
    QUrl enderecoWsdl(TipoServico tipo) const;
    // The service's own address (the WSDL's without the query); the
    // internet kind names port 443 and the intranet port 80 when the host
    // carries none.
    QUrl enderecoDireto(TipoServico tipo) const;
    // "/ganto" of the internet (HTTPS) or intranet (HTTP) web host.
    QString enderecoVerificacao(bool internet) const;
};

} // namespace vek::troca
