#pragma once

// The parents' phone in the family chat, for household_peer: its commands run against the
// household of `pairing` under the phone identity kept in `folder`.

#include "KivoraCore/FamilyCloud/FamilyPairing.h"

#include <QStringList>
#include <QUuid>

#include <functional>

namespace kivora::test {

/// The id kept in the file `path`, made and written on first use; PairingFailure `failure`
/// when it cannot be written.
QUuid storedPeerID(const QString &path, const QString &failure);

/// Runs one "chat-…" command; false when `arguments` names no chat command. `say` prints
/// one "key=value" line.
bool runParentChatCommand(FamilyPairing &pairing, const Household &household, const QString &folder,
                          const QStringList &arguments, const std::function<void(QString, QString)> &say);

} // namespace kivora::test
