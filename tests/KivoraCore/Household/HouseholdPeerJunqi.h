#pragma once

// The parents' phone at a child's family board table, for household_peer.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include <QStringList>

#include <functional>

namespace kivora::test {

/// Runs one "junqi-…" command of the parents' side; false when `arguments` names none. The
/// table is the first open one the child's computer published for the binding given by
/// the arguments <device> <child> <generation> in `household`.
///
///   junqi-join <device> <child> <generation>               takes the guest seat
///   junqi-place <device> <child> <generation> <point> <id> places a stone at the published version
///   junqi-watch <device> <child> <generation> <seconds>    prints "watching=1", then one
///       "tables=<count>|<version>|<opponent>|<receipt id>" line per push of the published
///       states ("-" for what is absent), until <seconds> have passed
bool runParentJunqiCommand(FamilyPairing &pairing, CloudContainer &container, const Household &household,
                           const QStringList &arguments, const std::function<void(QString, QString)> &say);

} // namespace kivora::test
