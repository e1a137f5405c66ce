#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Wallet/WalletEvent.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// A computer a child has left, an element of the child's `archived` list. Made when the
/// child leaves (the late fields absent) and never changed afterwards here; the late
/// fields are carried as they come.
struct ArchivedMac {
    /// The id of the computer the child left.
    QUuid device;
    /// The child's generation while it was on that computer.
    qint64 generation = 0;
    /// When the child left.
    Date cutover;
    /// Ticket balance of that computer's late wallet events.
    std::optional<qint64> lateBalance{};
    /// The most recent late wallet events.
    std::optional<QList<WalletEvent>> recentLateEvents{};
    /// Number of late wallet events.
    std::optional<qint64> lateEvents{};
    /// When the late wallet events were last checked.
    std::optional<Date> checkedAt{};

    /// "<device as upper-case UUID text>-<generation>".
    QString id() const;

    static ArchivedMac fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const ArchivedMac &) const = default;
};

} // namespace kivora
