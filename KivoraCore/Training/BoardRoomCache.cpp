#include "KivoraCore/Training/BoardRoomCache.h"

namespace kivora {

std::optional<JunqiRoom> BoardRoomCache::find(const QUuid &id, const QByteArray &stored) const
{
    const std::lock_guard lock(m_mutex);
    const auto entry = m_entries.constFind(id);
    if (entry == m_entries.constEnd() || entry->stored != stored)
        return std::nullopt;
    return entry->room;
}

void BoardRoomCache::remember(const JunqiRoom &room, const QByteArray &stored)
{
    const std::lock_guard lock(m_mutex);
    m_entries.insert(room.id, Entry{stored, room});
}

void BoardRoomCache::forget(const QUuid &id)
{
    const std::lock_guard lock(m_mutex);
    m_entries.remove(id);
}

} // namespace kivora
