#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// An assigned-child record of this computer's control zone that does not decode. Leaving it
/// out of the listing would read as the child's withdrawal: the child it names keeps on this
/// computer what it had until the record reads again. Held in memory only.
struct UnreadableAssignment {
    /// What the family calls such a record in the line that reports it.
    static inline const QString kind = QStringLiteral("设备分配");

    QString recordName;
    /// The record's version (its change tag): a record rewritten and still unreadable is
    /// reported again.
    QString version;
    /// The child the record's name gives; none when the name is no child id (such a record
    /// can be no child's assignment).
    std::optional<QUuid> child;
    QString reason;
};

} // namespace kivora
