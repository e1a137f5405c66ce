#pragma once

#include "KivoraCore/Wallet/AppliedRewards.h"
#include "KivoraCore/Wallet/RewardRules.h"
#include "KivoraCore/Wallet/WalletEvent.h"
#include "KivoraCore/Wallet/WalletSchema.h"

#include <QString>

#include <array>
#include <map>
#include <optional>

namespace kivora {

class Database;

/// The family day a connection settled its last learning award on, with what that award
/// verified to settle it: the wallet undamaged, the rules' seal and the ledger's signing
/// intact, the rules decoded, the day's verified tickets per kind and whether the day is
/// frozen. It is carried to the next award on the same connection, which then reads and
/// checks none of that again, as long as nothing but the awards themselves changed the
/// database since: no other connection committed (data_version), the schema is as it was
/// (schema_version) and this connection changed no row besides the awards' own (its count
/// of changed rows, which a rolled-back change raises too). Anything else, and the next
/// award verifies everything again. Kept only once the award's transaction committed.
class AwardDay {
public:
    /// What tells whether the database is as the last award left it.
    using Stamp = std::array<qint64, 3>;

    struct Verified {
        AppliedRewards applied;
        bool familyRequired = false;
        QString day;
        /// The seconds of `day`: an award dated within them is settled on the same day.
        RewardRules::FamilyDaySeconds daySeconds;
        bool frozen = false;
        /// The positive tickets of the day's events, per kind.
        std::map<WalletEvent::Kind, qint64> earned;
        /// The ledger's signing schema, found intact: which columns an award's row has.
        WalletSchema::SigningState schema;

        template <class Kinds>
        qint64 earnedOf(const Kinds &kinds) const
        {
            qint64 total = 0;
            for (const WalletEvent::Kind kind : kinds) {
                if (const auto found = earned.find(kind); found != earned.end())
                    total += found->second;
            }
            return total;
        }
        void count(WalletEvent::Kind kind, qint64 stars);
    };

    /// The stamp of the database as this transaction finds it.
    static Stamp stampOf(Database &database);
    /// What the last award carried, while the database is as that award left it (`stamp`);
    /// taken from the connection, which carries nothing more until carry() is called again.
    static std::optional<Verified> carried(Database &database, const Stamp &stamp);
    /// Carries `verified` (the award's own tickets counted) to the next award once the
    /// transaction commits; `stamp` is the stamp this transaction started from.
    static void carry(Database &database, const Stamp &stamp, Verified verified);

private:
    std::optional<Stamp> m_stamp;
    Verified m_verified;
};

} // namespace kivora
