#pragma once

#include "KivoraCore/BoardTables/JunqiRoom.h"

#include <QByteArray>
#include <QHash>
#include <QUuid>

#include <mutex>
#include <optional>

namespace kivora {

/// The board tables one store last read or wrote, each as its decoded and vouched-for rules
/// state beside the exact bytes of its row. A move finds its table here instead of decoding
/// the row again, which replays the whole game through its rules (Go's superko among them):
/// the check is made once per table and store opening, not at every move. A row that reads
/// otherwise than remembered (written by another connection, or edited outside the program)
/// is not found and goes through the whole check again. Safe on any thread.
class BoardRoomCache {
public:
    /// The table remembered for `id` when its row still holds exactly `stored`.
    std::optional<JunqiRoom> find(const QUuid &id, const QByteArray &stored) const;
    void remember(const JunqiRoom &room, const QByteArray &stored);
    void forget(const QUuid &id);

private:
    struct Entry {
        QByteArray stored;
        JunqiRoom room;
    };

    mutable std::mutex m_mutex;
    QHash<QUuid, Entry> m_entries;
};

} // namespace kivora
