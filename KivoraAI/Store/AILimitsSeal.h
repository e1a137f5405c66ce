#pragma once

#include <QString>

#include <functional>

namespace kivora {
class Database;
}

/// The seal of the parents' AI limits in "assistant.sqlite": one mark, signed with the
/// connection's `walletSignature` key, over the settings row (use on or off, the daily
/// limit, the connections with their monthly budgets) and over every usage row the daily
/// and monthly checks count (count and XOR of one keyed code per row, see
/// LedgerSeal::Digest), kept in the table "limitsSeal". A settings row or a usage row
/// changed, added or removed outside the store no longer matches it: the limits are then
/// damage, and no question is sent until a parent saves the AI settings again.
///
/// Without a key nothing is sealed or checked. Once the keyring records the store
/// (`ledgerRecorded()`), a store without its seal is damage and is never sealed again as it
/// is found. Every function works inside the caller's transaction.
namespace kivora::AILimitsSeal {

/// What asking answers while the limits are damage.
QString damageSentence();

/// The migration that adds the table "limitsSeal" and seals the store as it is, unless the
/// keyring records it as sealed already (its seal or the migration's record was removed):
/// then the seal is broken, and the limits are damage until a parent saves them.
void migrate(Database &database);

/// Whether the seal vouches for the settings and usage rows as stored now.
bool isIntact(Database &database);
/// Throws PairingFailure with damageSentence when it does not.
void requireIntact(Database &database);

/// Seals the settings and usage rows as they are now: the parents' save of the settings,
/// which is also how damage is repaired.
void seal(Database &database);

/// Changes usage rows through `write` and seals the new state when the seal vouched for the
/// state before; damage found before stays visible otherwise.
void change(Database &database, const std::function<void()> &write);

} // namespace kivora::AILimitsSeal
