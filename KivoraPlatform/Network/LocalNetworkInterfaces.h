#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>

namespace kivora::LocalNetwork {

/// The address entries of this computer's local-network interfaces: every interface that
/// is up and running, not loopback and not a container or virtual-machine bridge, with an
/// IPv4 address (their IPv6 entries are listed too, for the peer test).
QList<QNetworkAddressEntry> interfaceEntries();

/// Whether `peer` may use a local-only service: a loopback or link-local address, or one in
/// the subnet of an entry of `entries` (by default this computer's interfaces).
bool isLocalPeer(const QHostAddress &peer, const QList<QNetworkAddressEntry> &entries = interfaceEntries());

} // namespace kivora::LocalNetwork
