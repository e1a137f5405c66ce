/*
 * Gathers the address entries of the interfaces that count as local network and tests whether a
 * peer belongs to one of them. The peer is first reduced to plain IPv4 where possible, then
 * compared with the subnets in the given list; loopback and link-local addresses pass without it.
 * No state is kept, so a list describes the interfaces as they were when it was gathered.
 */
#include "KivoraPlatform/Network/LocalNetworkInterfaces.h"

#include <QNetworkInterface>

#include <algorithm>

namespace kivora::LocalNetwork {

namespace {

/// Bridges and virtual links of containers and virtual machines: their "local" peers are
/// programs on this computer, not the family's devices.
bool isContainerBridge(const QString &name)
{
    // Matched as prefixes: "docker0" is left out, while a bridge named "br0" still counts because
    // it lacks the hyphen.
    static const char *const prefixes[] = {"docker", "br-", "veth", "virbr", "lxc", "lxd", "cni", "podman", "flannel", "cali", "vnet"};
    return std::any_of(std::begin(prefixes), std::end(prefixes), [&](const char *prefix) { return name.startsWith(QLatin1String(prefix)); });
}

bool isLanInterface(const QNetworkInterface &interface)
{
    const auto flags = interface.flags();
    if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
        || flags.testFlag(QNetworkInterface::IsLoopBack) || isContainerBridge(interface.name()))
        return false;
    const QList<QNetworkAddressEntry> entries = interface.addressEntries();
    return std::any_of(entries.begin(), entries.end(), [](const QNetworkAddressEntry &entry) {
        return entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
    });
}

/// An IPv4 address carried in IPv6 form (::ffff:a.b.c.d) as plain IPv4.
QHostAddress plainPeerAddress(const QHostAddress &peer)
{
    // Without this step a mapped peer would miss its IPv4 subnet, because isInSubnet does not
    // match across protocols.
    bool isIPv4 = false;
    const quint32 v4 = peer.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(v4) : peer;
}

} // namespace

QList<QNetworkAddressEntry> interfaceEntries()
{
    QList<QNetworkAddressEntry> entries;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (isLanInterface(interface))
            entries += interface.addressEntries();
    }
    return entries;
}

bool isLocalPeer(const QHostAddress &peer, const QList<QNetworkAddressEntry> &entries)
{
    const QHostAddress address = plainPeerAddress(peer);
    if (address.isNull())
        return false;
    if (address.isLoopback() || address.isLinkLocal())
        return true;
    return std::any_of(entries.begin(), entries.end(), [&](const QNetworkAddressEntry &entry) {
        return entry.prefixLength() > 0 && address.isInSubnet(entry.ip(), entry.prefixLength());
    });
}

} // namespace kivora::LocalNetwork
