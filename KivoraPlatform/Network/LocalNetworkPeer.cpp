/*
 * Decides whether a peer is this computer or lies in the subnet of an interface that is up,
 * reading the interfaces afresh for each peer that is not loopback, so a network change counts
 * from the next call.
 */
#include "KivoraPlatform/Network/LocalNetworkPeer.h"

#include <QNetworkInterface>

namespace kivora::LocalNetworkPeer {

bool isLocal(const QHostAddress &peer)
{
    // Unwraps an IPv4 address in IPv6 form, which would otherwise match no IPv4 subnet.
    bool isIPv4 = false;
    const quint32 mappedIPv4 = peer.toIPv4Address(&isIPv4);
    const QHostAddress address = isIPv4 ? QHostAddress(mappedIPv4) : peer;
    if (address.isLoopback())
        return true;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            // An entry without a netmask (prefix 0) would make every address local.
            if (entry.prefixLength() > 0 && address.isInSubnet(entry.ip(), entry.prefixLength()))
                return true;
        }
    }
    return false;
}

} // namespace kivora::LocalNetworkPeer
