#pragma once

// A real training database for the puzzle store tests, and small helpers to look into it.

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"

#include <QRandomGenerator>

namespace kivora::testing {

/// A training database with the default game prizes of a wallet no family manages.
class PuzzleStore : public LedgerStore {
public:
    /// The stored bytes of a rewardState key, or nothing.
    std::optional<QByteArray> stored(const QString &key)
    {
        return store().queue().read([&key](Database &database) { return RewardState::readData(key, database); });
    }

    /// Replaces a key's bytes, as a damaged or edited database would hold them.
    void storeRaw(const QString &key, const QByteArray &bytes)
    {
        write([&](Database &database) { RewardState::writeData(bytes, key, database); });
    }

    /// The number of ledger events whose id starts with `prefix`.
    qint64 winEvents(const QString &prefix)
    {
        return store().queue().read([&prefix](Database &database) {
            return database.fetchScalar<qint64>(QStringLiteral("SELECT COUNT(*) FROM rewardEvent WHERE substr(id, 1, ?)=?"),
                                                {prefix.size(), prefix});
        });
    }

    /// How many times the database changed since it was opened (detects writes).
    qint64 changes()
    {
        return store().queue().read(
            [](Database &database) { return database.fetchScalar<qint64>(QStringLiteral("SELECT total_changes()")); });
    }
};

/// The sentence of a PairingFailure thrown by `fn`, the description of a DecodingError, or
/// an empty text.
template <class Fn>
QString failureText(Fn &&fn)
{
    try {
        fn();
    } catch (const KivoraError &error) {
        return error.message();
    } catch (const DecodingError &error) {
        return error.description();
    }
    return {};
}

/// A seeded generator for property tests, so that a failing sequence can be replayed.
inline QRandomGenerator propertyRandom(quint32 seed = 20261216)
{
    return QRandomGenerator(seed);
}

} // namespace kivora::testing
