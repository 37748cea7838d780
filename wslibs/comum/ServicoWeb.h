#pragma once
// One call of a department service described by a WSDL: the proxy reads the
// description, takes the endpoint the service and port publish (on the same
// server only, see ClienteSoap::enderecoPorWsdl) and calls the operation.
// Nothing is kept between calls.
#include "platform/soap/Soap.h"

namespace vek::wslibs {

struct DescricaoServico {
    QUrl wsdl;       // description URL (its query names the WSDL)
    QString servico; // service name in the description
    QString porta;   // port name in the description
};

inline QString chamaServico(const DescricaoServico &d, const soap::Chamada &chamada, int tempoLimiteMs)
{
    soap::ClienteSoap cliente(tempoLimiteMs);
    QUrl direto = d.wsdl;
    direto.setQuery(QString());
    const QUrl endereco = cliente.enderecoPorWsdl(d.wsdl, d.servico, d.porta, direto);
    return cliente.chama(endereco, chamada);
}

} // namespace vek::wslibs
