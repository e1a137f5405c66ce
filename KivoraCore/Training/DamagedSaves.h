#pragma once

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/RecordSeal.h"
#include "KivoraCore/Wallet/RewardState.h"

#include <QString>

#include <optional>

/// A saved game read from the training database is outside input: the child shares the
/// desktop account and may edit the file. A save that does not decode, names a level the
/// table lacks, fails the game's whole check or (for a sealed save) its seal is refused
/// with one sentence and set aside in walletQuarantine, so that the next opening starts the
/// level afresh instead of failing for good, and nothing of it is lost.
namespace kivora::DamagedSaves {

/// What the child is told when a damaged save was set aside.
inline const QString setAsideSentence = QStringLiteral("这局游戏的存档已损坏，已另行保存，这一局将从头开始。");

/// Whether a save is read through its seal.
enum class Sealing { none, sealed };

/// Sets the value under `key` aside when it does not decode as T (or its seal does not
/// vouch for it), inside the caller's transaction; true when it did so.
template <class T>
bool setAsideIfDamaged(const QString &key, Database &database, Sealing sealing = Sealing::none)
{
    try {
        if (sealing == Sealing::sealed)
            RewardState::readSealed<T>(key, database);
        else
            RewardState::read<T>(key, database);
        return false;
    } catch (const DecodingError &) {
        const Row row = *database.fetchOne(QStringLiteral("SELECT data FROM rewardState WHERE key=?"), {key});
        RecordSeal::setAside(RecordSeal::Store::rewardState, key, row.value(0), Date::now(), database);
        database.execute(QStringLiteral("DELETE FROM rewardState WHERE key=?"), {key});
        return true;
    }
}

/// Runs `operation` (one transaction of `store`). When it fails to decode a value, runs
/// `setAside(Database &)` in a write transaction of its own: when that set a damaged save
/// aside the operation throws PairingFailure `setAsideSentence`, else the decoding error
/// as it was (a damaged wallet value, say, is not the game's to move).
template <class Operation, class SetAside>
auto refuseDamaged(TrainingStore &store, Operation &&operation, SetAside &&setAside)
{
    try {
        return operation();
    } catch (const DecodingError &) {
        if (!store.write([&setAside](Database &database) { return setAside(database); }))
            throw;
        throw PairingFailure(setAsideSentence);
    }
}

} // namespace kivora::DamagedSaves
