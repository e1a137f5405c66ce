#pragma once

#include <QString>

namespace kivora::test {

class DesktopSession;
class HouseholdPeerProcess;

/// This computer joins the household of `parents` (household_peer) before the program
/// starts, as its pairing page does it: the parents add its device code and share its zones,
/// and the cloud account `account` accepts both invitations with the program's settings and
/// keyring on `desktop`. Its installation id, as the peers' commands take it.
QString joinHouseholdBeforeStart(const DesktopSession &desktop, const HouseholdPeerProcess &parents,
                                 const QString &account);

} // namespace kivora::test
