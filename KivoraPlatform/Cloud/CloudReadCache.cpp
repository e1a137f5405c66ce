/*
 * Answers repeated store lookups from four hash tables that are all tied to one data version. A
 * lookup returns nothing when the fact was not remembered, and the caller then reads the store and
 * hands the answer to the matching remember method. Lookups do not compare versions themselves, so
 * keepFor() has to run with the current version before them, or facts from an older state of the
 * file would be served.
 */
#include "KivoraPlatform/Cloud/CloudReadCache.h"

#include <QHashFunctions>

namespace kivora {

namespace {
// A process has few accounts and zones; a store with many more is looked up afresh.
constexpr qsizetype cloudReadCacheLimit = 256;
} // namespace

void CloudReadCache::keepFor(unsigned version)
{
    if (version == m_version)
        return;
    m_version = version;
    m_accounts.clear();
    m_zones.clear();
    m_participants.clear();
    m_pushes.clear();
}

// Facts kept at 7 become valid at 8 after carryOver(7, 8). Facts kept at 5 stay at 5, so the next
// keepFor(8) drops them.
void CloudReadCache::carryOver(unsigned before, unsigned after)
{
    if (m_version == before)
        m_version = after;
}

std::optional<CloudReadCache::AccountFacts> CloudReadCache::account(const QString &name) const
{
    const auto found = m_accounts.constFind(name);
    return found == m_accounts.cend() ? std::nullopt : std::optional(*found);
}

void CloudReadCache::rememberAccount(const QString &name, AccountFacts facts)
{
    // The whole table goes once it holds 256 entries, even if the name is already among them; this
    // costs only fresh lookups.
    if (m_accounts.size() >= cloudReadCacheLimit)
        m_accounts.clear();
    m_accounts.insert(name, facts);
}

std::optional<CloudZoneRow> CloudReadCache::zone(const ZoneQuestion &question) const
{
    const auto found = m_zones.constFind(question);
    return found == m_zones.cend() ? std::nullopt : std::optional(*found);
}

void CloudReadCache::rememberZone(const ZoneQuestion &question, const CloudZoneRow &zone)
{
    if (m_zones.size() >= cloudReadCacheLimit)
        m_zones.clear();
    m_zones.insert(question, zone);
}

std::optional<QStringList> CloudReadCache::participants(qint64 zone) const
{
    const auto found = m_participants.constFind(zone);
    // An empty list is a remembered answer, unlike nullopt, which means the store must be asked.
    return found == m_participants.cend() ? std::nullopt : std::optional(*found);
}

void CloudReadCache::rememberParticipants(qint64 zone, const QStringList &accounts)
{
    if (m_participants.size() >= cloudReadCacheLimit)
        m_participants.clear();
    m_participants.insert(zone, accounts);
}

namespace {
QString pushesKey(qint64 zone, CloudDatabaseScope scope, const QString &recordType)
{
    // The record type comes last because the numbers hold no spaces: zone 12 with scope 1 gives
    // "12 1 " plus the type, which stays unambiguous even if the type contains spaces.
    return QString::number(zone) + QLatin1Char(' ') + QString::number(int(scope)) + QLatin1Char(' ') + recordType;
}
} // namespace

std::optional<bool> CloudReadCache::pushesFor(qint64 zone, CloudDatabaseScope scope, const QString &recordType) const
{
    const auto found = m_pushes.constFind(pushesKey(zone, scope, recordType));
    return found == m_pushes.cend() ? std::nullopt : std::optional(*found);
}

void CloudReadCache::rememberPushesFor(qint64 zone, CloudDatabaseScope scope, const QString &recordType, bool queued)
{
    if (m_pushes.size() >= cloudReadCacheLimit)
        m_pushes.clear();
    m_pushes.insert(pushesKey(zone, scope, recordType), queued);
}

size_t qHash(const CloudReadCache::ZoneQuestion &question, size_t seed)
{
    return qHashMulti(seed, question.account, int(question.scope), question.ownerName, question.zoneName,
                      int(question.need));
}

} // namespace kivora
