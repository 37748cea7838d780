#pragma once
// The hosts of the department's services before an installation sets its
// own (placeholders). Shared by the program and the web-service libraries,
// which read the same INI keys, so that both call the same default address.
#include <QString>
#include <QUrl>

namespace vek::servicos {

inline const QString kHostInternet = QStringLiteral("servicos.urx.qk.example");
inline const QString kHostIntranet = QStringLiteral("intranet.urx.qk.example");
inline const QString kHostWebIntranet = QStringLiteral("portal.intranet.urx.qk.example");
inline const QString kHostTeste = QStringLiteral("preproducao.urx.qk.example");
// Scheme, host and optional port.
inline const QString kServidorNoticias = QStringLiteral("https://servicos.urx.qk.example");
inline const QString kServidorAjuda = QStringLiteral("https://servicos.urx.qk.example");

// The address of a service: the configured server (scheme://host[:port],
// HTTPS when no scheme is given) with the service's path and query. One rule
// for the program and the libraries, so the program tests what they call.
inline QUrl enderecoServico(const QString &servidor, const QString &caminho)
{
    QString texto = servidor.trimmed();
    if (!texto.contains(QStringLiteral("://")))
        texto.prepend(QStringLiteral("https://"));
    const QUrl base(texto);
    QUrl u;
    u.setScheme(base.scheme());
    u.setHost(base.host());
    if (base.port(-1) > 0)
        u.setPort(base.port());
    const qsizetype q = caminho.indexOf(QLatin1Char('?'));
    u.setPath(q < 0 ? caminho : caminho.left(q));
    if (q >= 0)
        u.setQuery(caminho.mid(q + 1));
    return u;
}

} // namespace vek::servicos
