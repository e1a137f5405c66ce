#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QLatin1String>
#include <QString>

#include <functional>

namespace kivora {
class Database;
}

/// The rules' seal: a mark signed with the ledger key over the parent's rule state in
/// rewardState ("policy", "catalog", "learningEdit", "restoredCatalogBase", "clockFrozen":
/// pause, viewing minutes, caps, award values, catalogue, sites, game rewards, a frozen
/// day) and over the ledger's owner, kept under rewardState "rulesSeal". A value edited,
/// added or removed outside the wallet no longer matches it: the rule state is then
/// damage, and the wallet pays nothing by it until a repair.
///
/// The seal applies once the migration "wallet-rules-seal" is recorded and while a ledger
/// key signs. Every function works inside the caller's transaction.
namespace kivora::RuleSeal {

inline constexpr QLatin1String stateKey{"rulesSeal"};

/// Whether `key` is one of the rule state's keys the seal covers.
bool covers(const QString &key);

/// Whether the seal vouches for the rule state as stored now.
bool isIntact(Database &database);
/// Throws WalletIntegrityFailure when the seal does not vouch for the rule state.
void requireIntact(Database &database);

/// Runs `write`, a change of a rewardState value the seal does not cover (nor the seal
/// itself), and counts it as such: it leaves the rule state as found.
void changeOutsideCover(Database &database, const std::function<void()> &write);

/// Changes the rule state through `write` and seals the new state, when the seal vouched
/// for the state before; an edit made outside the wallet stays visible otherwise.
void change(Database &database, const std::function<void()> &write);

/// Seals the rule state as it is now (for the connection's owner, with a ledger key).
void sealAsFound(Database &database);
/// The body of the migration "wallet-rules-seal": seals the rule state as it is, unless the
/// keyring records the ledger as signed (the migration's record was lost): then the seal is
/// broken, and the rules are damage until a repair.
void migrate(Database &database);
/// Seals the rule state for the connection's owner when it is intact now (first opening of
/// a ledger the keyring does not record yet).
void bindToOwner(Database &database);

/// A repair: when the seal does not vouch for the rule state, every value it covers is set
/// aside in walletQuarantine (found at `now`) and removed, and the default rules of this
/// computer are stored and sealed. Gives how many values were set aside.
qint64 restoreDefaults(Database &database, Date now);

} // namespace kivora::RuleSeal
