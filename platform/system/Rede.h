#pragma once
// This machine's IPv4 address, as the INI's "IpServidor" is compared with it
// to tell the server machine from a terminal. The host name is no help: Debian
// maps it to 127.0.1.1 in /etc/hosts.
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>

namespace vek::sys {

// One network interface as the address choice sees it.
struct InterfaceRede {
    QNetworkInterface::InterfaceFlags flags;
    QList<QHostAddress> enderecos;
};

// The first IPv4 address (loopback addresses excluded) of the first interface
// that is up and running and not loopback, in the order given; "127.0.0.1"
// when there is none.
QString escolheIpv4(const QList<InterfaceRede> &interfaces);

// escolheIpv4 over QNetworkInterface::allInterfaces(), in interface order.
QString ipMaquina();

// True when the trimmed text is ipLocal, "127.0.0.1" or "localhost" (any case).
bool ehEstaMaquina(const QString &ipServidor, const QString &ipLocal);
// ehEstaMaquina(ipServidor, ipMaquina()).
bool ehEstaMaquina(const QString &ipServidor);

} // namespace vek::sys
