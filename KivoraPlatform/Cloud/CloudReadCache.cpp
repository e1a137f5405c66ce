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
}

std::optional<CloudReadCache::AccountFacts> CloudReadCache::account(const QString &name) const
{
    const auto found = m_accounts.constFind(name);
    return found == m_accounts.cend() ? std::nullopt : std::optional(*found);
}

void CloudReadCache::rememberAccount(const QString &name, AccountFacts facts)
{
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

size_t qHash(const CloudReadCache::ZoneQuestion &question, size_t seed)
{
    return qHashMulti(seed, question.account, int(question.scope), question.ownerName, question.zoneName,
                      int(question.need));
}

} // namespace kivora
