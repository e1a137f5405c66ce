/*
 * A mutex-guarded map from a table's id to its last remembered rows and state; a hit is copied out
 * under the lock, so what a caller does to it stays out of the cache until it is remembered again.
 */
#include "KivoraCore/Training/BoardRoomCache.h"

#include <utility>

namespace kivora {

BoardRoomCache::BoardRoomCache(std::optional<QByteArray> sealKey)
    : m_sealKey(std::move(sealKey))
{
}

std::optional<BoardRoomCache::Known> BoardRoomCache::find(const QUuid &id, const StoredBoardRoom &stored) const
{
    const std::lock_guard lock(m_mutex);
    const auto entry = m_entries.constFind(id);
    // Changed rows look like a missing entry.
    if (entry == m_entries.constEnd() || entry->stored != stored)
        return std::nullopt;
    return entry->known;
}

void BoardRoomCache::remember(const JunqiRoom &room, StoredBoardRoom stored, std::optional<GrowingRecordSeal> seal)
{
    const std::lock_guard lock(m_mutex);
    m_entries.insert(room.id, Entry{std::move(stored), Known{room, std::move(seal)}});
}

void BoardRoomCache::forget(const QUuid &id)
{
    const std::lock_guard lock(m_mutex);
    m_entries.remove(id);
}

} // namespace kivora
