#pragma once
// Where the web-service libraries reach the department's services. Every
// value is a setting read from VEKOFFLINE.ini in the library's folder (or
// VEKOFFLINE_HOME); a key left out keeps its default.
//
//   [ServicosWeb]                                 help texts and news
//   ServidorAjuda=https://servicos.urx.qk.example     help-text service
//   ServidorNoticias=https://servicos.urx.qk.example  news service
//   Namespace=http://ws.urx.qk.example/               their target namespace
//   TempoLimite=60000                                 ms per request
//
//   [ServicoSequencia]                  sequence library (the program's keys)
//   HostInternet=...   HTTPS     HostIntranet=...   HTTP
//   HostTeste=...      HTTP, the homologation kind
//   Namespace=...      NamespaceIntranet=http://DefaultNamespace
//   TempoLimite=60000
//
// A "Servidor" value is scheme, host and optional port. The news default to
// HTTPS on the production server: news over plain HTTP could be altered on
// the way to every user.
#include "core/ServicosPadrao.h"
#include <QString>
#include <QUrl>

namespace vek::wslibs {

struct ConfiguracaoServicosWeb {
    QString servidorAjuda = servicos::kServidorAjuda;
    QString servidorNoticias = servicos::kServidorNoticias;
    QString namespaceServico = QStringLiteral("http://ws.urx.qk.example/");
    int tempoLimiteMs = 60000;

    // Sequence service (same keys as the program's own client).
    QString hostInternet = servicos::kHostInternet;
    QString hostIntranet = servicos::kHostIntranet;
    QString hostHomologacao = servicos::kHostTeste;
    QString namespaceSequencia = QStringLiteral("http://servicos.sequencias.vek.urx.qk.example/");
    QString namespaceIntranet = QStringLiteral("http://DefaultNamespace");
    int tempoLimiteSequenciaMs = 60000;

    // VEKOFFLINE.ini of pastaBiblioteca(); defaults where a key is absent or
    // the file cannot be read.
    static ConfiguracaoServicosWeb carrega();
    static ConfiguracaoServicosWeb carrega(const QString &caminhoIni);

    // <servidor> + caminho (with its query).
    static QUrl endereco(const QString &servidor, const QString &caminho);
    // <scheme>://<host[:port]> + caminho.
    static QUrl endereco(const QString &esquema, const QString &host, const QString &caminho);
};

} // namespace vek::wslibs
