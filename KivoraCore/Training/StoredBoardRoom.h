#pragma once

#include <QByteArray>

#include <vector>

namespace kivora {

/// A stored table as its rows hold it: the JSON of the table when it was last written whole
/// ("boardRoom".data) and the changes written since ("boardRoomChange", in order).
struct StoredBoardRoom {
    QByteArray base;
    std::vector<QByteArray> changes;

    /// A change as the form holds it: its length first.
    static QByteArray changeForm(const QByteArray &change)
    {
        return '\x1e' + QByteArray::number(change.size()) + ':' + change;
    }

    /// The form the table's seal signs: the base, then each change in its change form. It only
    /// grows between two whole writes, so its seal is made in steps (GrowingRecordSeal).
    QByteArray form() const
    {
        QByteArray bytes = base;
        for (const QByteArray &change : changes)
            bytes += changeForm(change);
        return bytes;
    }

    bool operator==(const StoredBoardRoom &) const = default;
};

} // namespace kivora
