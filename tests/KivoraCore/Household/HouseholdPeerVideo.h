#pragma once

// The parents' phone in the family's videos, for household_peer: its commands read a
// computer's library report and thumbnails, send requests, download review previews, keep
// the master catalogue and the playback key, all through the household's own operations.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include <QStringList>

#include <functional>

namespace kivora::test {

/// Runs one parents' video command; false when `arguments` names none. `say` prints one
/// "key=value" line.
bool runParentVideoCommand(FamilyPairing &pairing, const Household &household, const QStringList &arguments,
                           const std::function<void(QString, QString)> &say);

} // namespace kivora::test
