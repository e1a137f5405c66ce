#pragma once

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/RewardState.h"

#include <QString>

#include <optional>

/// A saved game read from the training database is outside input: the child shares the
/// desktop account and may edit the file. A save that does not decode (or names a level the
/// table lacks) is refused with the game's "reopen" sentence and removed, so that the next
/// opening starts the level afresh instead of failing for good.
namespace kivora::DamagedSaves {

/// Deletes the value under `key` when it does not decode as T (inside the caller's
/// transaction); true when it did so.
template <class T>
bool forgetIfUnreadable(const QString &key, Database &database)
{
    try {
        RewardState::read<T>(key, database);
        return false;
    } catch (const DecodingError &) {
        database.execute(QStringLiteral("DELETE FROM rewardState WHERE key=?"), {key});
        return true;
    }
}

/// Runs `operation` (one transaction of `store`). When it fails to decode a value, runs
/// `forget(Database &)` in a write transaction of its own: when that removed a damaged save
/// the operation throws PairingFailure `sentence`, else the decoding error as it was (a
/// damaged wallet value, say, is not the game's to remove).
template <class Operation, class Forget>
auto refuseDamaged(TrainingStore &store, const QString &sentence, Operation &&operation, Forget &&forget)
{
    try {
        return operation();
    } catch (const DecodingError &) {
        if (!store.write([&forget](Database &database) { return forget(database); }))
            throw;
        throw PairingFailure(sentence);
    }
}

} // namespace kivora::DamagedSaves
