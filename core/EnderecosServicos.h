#pragma once
// The department's services as the program calls them, each with the
// address it calls: the sequence service (Internet, Intranet, or the
// pre-production host under the test flag), the news and help services of
// the updater's libraries, and the transmission page the version check
// reads. One source for every address: the INI keys that the callers read
// ([ServicoSequencia], [ServicosWeb]); the settings window shows, tests and
// writes them.
#include "ConfiguracaoServicoSequencia.h"
#include "VEKdmParamentros.h"
#include <QList>
#include <QString>
#include <QUrl>

namespace vek {

struct EnderecosServicos {
    troca::ConfiguracaoServicoSequencia sequencia;
    // Scheme, host and optional port ("https://" when no scheme is given).
    QString servidorNoticias = servicos::kServidorNoticias;
    QString servidorAjuda = servicos::kServidorAjuda;

    // The program's INI; defaults where a key is absent.
    static EnderecosServicos carrega();
    static EnderecosServicos carrega(const QString &caminhoIni);
    // Writes the host keys (every one, defaults included).
    void grava(const QString &caminhoIni) const;

    // One row per service the program calls, in a fixed order, status "X"
    // (not tested); DS_URL_WEB_SERVICE is the address without its scheme,
    // DS_HTTP_HTTPS the scheme.
    QList<TWebService> Servicos() const;

    // <servidor> + caminho, as the web-service libraries form it.
    static QUrl endereco(const QString &servidor, const QString &caminho);
};

} // namespace vek
