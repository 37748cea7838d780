#pragma once
// The hosts of the department's services before an installation sets its
// own (placeholders). Shared by the program and the web-service libraries,
// which read the same INI keys, so that both call the same default address.
#include <QString>

namespace vek::servicos {

inline const QString kHostInternet = QStringLiteral("servicos.urx.qk.example");
inline const QString kHostIntranet = QStringLiteral("intranet.urx.qk.example");
inline const QString kHostWebIntranet = QStringLiteral("portal.intranet.urx.qk.example");
inline const QString kHostTeste = QStringLiteral("preproducao.urx.qk.example");
// Scheme, host and optional port.
inline const QString kServidorNoticias = QStringLiteral("https://servicos.urx.qk.example");
inline const QString kServidorAjuda = QStringLiteral("https://servicos.urx.qk.example");

} // namespace vek::servicos
