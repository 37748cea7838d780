/*
 * Copies the system's interface list into plain InterfaceRede values, picks one address from them
 * and compares a server's text with it. The choice depends only on the list it is given, and the
 * comparison is of text, with no name lookup.
 */
#include "platform/system/Rede.h"

#include <QAbstractSocket>

namespace vek::sys {

QString escolheIpv4(const QList<InterfaceRede> &interfaces)
{
    for (const InterfaceRede &i : interfaces) {
        const bool ativa = i.flags.testFlag(QNetworkInterface::IsUp)
                           && i.flags.testFlag(QNetworkInterface::IsRunning);
        if (!ativa || i.flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QHostAddress &e : i.enderecos) {
            // The address is tested as well as the interface flag, since a loopback address can
            // sit on another interface.
            if (e.protocol() == QAbstractSocket::IPv4Protocol && !e.isLoopback())
                return e.toString();
        }
    }
    return QStringLiteral("127.0.0.1");
}

QString ipMaquina()
{
    QList<InterfaceRede> interfaces;
    const QList<QNetworkInterface> todas = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &ni : todas) {
        InterfaceRede i;
        i.flags = ni.flags();
        for (const QNetworkAddressEntry &entrada : ni.addressEntries())
            i.enderecos.append(entrada.ip());
        interfaces.append(i);
    }
    return escolheIpv4(interfaces);
}

bool ehEstaMaquina(const QString &ipServidor, const QString &ipLocal)
{
    const QString ip = ipServidor.trimmed();
    // Tested first, so an empty text never matches, even against an empty ipLocal.
    if (ip.isEmpty())
        return false;
    return ip == ipLocal || ip == QLatin1String("127.0.0.1")
           || ip.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

bool ehEstaMaquina(const QString &ipServidor)
{
    return ehEstaMaquina(ipServidor, ipMaquina());
}

} // namespace vek::sys
