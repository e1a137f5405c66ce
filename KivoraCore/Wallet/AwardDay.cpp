#include "KivoraCore/Wallet/AwardDay.h"

#include "KivoraCore/Database/Database.h"

#include <algorithm>

namespace kivora {

void AwardDay::Verified::count(WalletEvent::Kind kind, qint64 stars)
{
    // Spent tickets refund nothing.
    earned[kind] += std::max<qint64>(0, stars);
}

AwardDay::Stamp AwardDay::stampOf(Database &database)
{
    return {database.dataVersion(), database.schemaVersion(), database.totalChanges()};
}

std::optional<AwardDay::Verified> AwardDay::carried(Database &database, const Stamp &stamp)
{
    AwardDay &memo = database.attached<AwardDay>();
    if (memo.m_stamp != stamp)
        return std::nullopt;
    // Taken, not copied: carry() puts it back once the award commits, and until then the
    // next award verifies everything again.
    memo.m_stamp.reset();
    return std::move(memo.m_verified);
}

void AwardDay::carry(Database &database, const Stamp &stamp, Verified verified)
{
    AwardDay &memo = database.attached<AwardDay>();
    // Another connection's commit shows in data_version and a change of the schema in
    // schema_version; this transaction's own rows are the awards' and are counted in.
    const Stamp after{stamp[0], stamp[1], database.totalChanges()};
    database.afterCommit([&memo, after, verified = std::move(verified)]() mutable {
        memo.m_stamp = after;
        memo.m_verified = std::move(verified);
    });
}

} // namespace kivora
