/*
 * Fills a settings object from an INI file over the defaults its members start with, and builds
 * service addresses. The carrega without arguments picks the file and passes it to the one that
 * reads it, where a key replaces its default just when the value is usable. Both endereco forms
 * end in enderecoServico; the one taking a host first joins scheme and host into a server text.
 */
#include "ConfiguracaoServicosWeb.h"
#include "ExecucaoWeb.h"
#include "platform/inifile/IniFile.h"

#include <QDir>

namespace vek::wslibs {

ConfiguracaoServicosWeb ConfiguracaoServicosWeb::carrega()
{
    return carrega(QDir(pastaBiblioteca()).filePath(QStringLiteral("VEKOFFLINE.ini")));
}

ConfiguracaoServicosWeb ConfiguracaoServicosWeb::carrega(const QString &caminhoIni)
{
    ConfiguracaoServicosWeb c;
    try {
        const ini::IniFile ini(caminhoIni);
        // A blank value counts as absent, so "Namespace=" cannot empty a default.
        const auto texto = [&](const char *secao, const char *chave, QString &destino) {
            const QString v = ini.le(QString::fromLatin1(secao), QString::fromLatin1(chave)).trimmed();
            if (!v.isEmpty())
                destino = v;
        };
        // "60s" fails toInt, and "0" or "-5" fails the range test; in each case the default stays.
        const auto inteiro = [&](const char *secao, const char *chave, int &destino) {
            bool ok = false;
            const int v = ini.le(QString::fromLatin1(secao), QString::fromLatin1(chave)).trimmed().toInt(&ok);
            if (ok && v > 0)
                destino = v;
        };
        texto("ServicosWeb", "ServidorAjuda", c.servidorAjuda);
        texto("ServicosWeb", "ServidorNoticias", c.servidorNoticias);
        texto("ServicosWeb", "Namespace", c.namespaceServico);
        inteiro("ServicosWeb", "TempoLimite", c.tempoLimiteMs);
        texto("ServicoSequencia", "HostInternet", c.hostInternet);
        texto("ServicoSequencia", "HostIntranet", c.hostIntranet);
        texto("ServicoSequencia", "HostTeste", c.hostHomologacao);
        texto("ServicoSequencia", "Namespace", c.namespaceSequencia);
        texto("ServicoSequencia", "NamespaceIntranet", c.namespaceIntranet);
        inteiro("ServicoSequencia", "TempoLimite", c.tempoLimiteSequenciaMs);
    } catch (const std::exception &) {
        // An unreadable INI leaves the defaults: the call then reports the
        // service's own failure.
    }
    return c;
}

QUrl ConfiguracaoServicosWeb::endereco(const QString &servidor, const QString &caminho)
{
    return vek::servicos::enderecoServico(servidor, caminho);
}

QUrl ConfiguracaoServicosWeb::endereco(const QString &esquema, const QString &host, const QString &caminho)
{
    // Only the authority: a scheme or path typed with the host is ignored.
    QString texto = host.trimmed();
    const qsizetype inicio = texto.indexOf(QStringLiteral("://"));
    if (inicio >= 0)
        texto = texto.mid(inicio + 3);
    texto = texto.section(QLatin1Char('/'), 0, 0);
    return endereco(esquema + QStringLiteral("://") + texto, caminho);
}

} // namespace vek::wslibs
