#pragma once

#include "KivoraCore/BoardTables/JunqiRoom.h"
#include "KivoraCore/Training/StoredBoardRoom.h"
#include "KivoraCore/Wallet/GrowingRecordSeal.h"

#include <QByteArray>
#include <QHash>
#include <QUuid>

#include <mutex>
#include <optional>

namespace kivora {

/// The board tables one store last read or wrote, each as its decoded and vouched-for rules
/// state beside the exact rows it was read from or written to, and the running state of its
/// seal. A move finds its table here instead of decoding the rows again, which replays the
/// whole game through its rules (Go's superko among them): the check is made once per table
/// and store opening, not at every move. A table whose rows read otherwise than remembered
/// (written by another connection, or edited outside the program) is not found and goes
/// through the whole check again. Safe on any thread.
class BoardRoomCache {
public:
    /// A remembered table; its seal's running state once a move has sealed the table.
    struct Known {
        JunqiRoom room;
        std::optional<GrowingRecordSeal> seal;
    };

    /// `sealKey`: the ledger key the store's connections seal with, none without one.
    explicit BoardRoomCache(std::optional<QByteArray> sealKey);

    /// The table remembered for `id` when its rows still hold exactly `stored`, compared row by row.
    std::optional<Known> find(const QUuid &id, const StoredBoardRoom &stored) const;
    void remember(const JunqiRoom &room, StoredBoardRoom stored, std::optional<GrowingRecordSeal> seal = std::nullopt);
    void forget(const QUuid &id);

    const std::optional<QByteArray> &sealKey() const { return m_sealKey; }

private:
    struct Entry {
        StoredBoardRoom stored;
        Known known;
    };

    const std::optional<QByteArray> m_sealKey;
    mutable std::mutex m_mutex;
    QHash<QUuid, Entry> m_entries;
};

} // namespace kivora
