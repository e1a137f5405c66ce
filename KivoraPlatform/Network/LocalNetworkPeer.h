#pragma once

#include <QHostAddress>

namespace kivora::LocalNetworkPeer {

/// Whether `peer` is this computer (loopback) or on one of the networks this computer's
/// interfaces that are up are attached to (its address lies in an interface's subnet).
/// Listeners that serve only the local network refuse every other peer.
bool isLocal(const QHostAddress &peer);

} // namespace kivora::LocalNetworkPeer
