#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace kivora {

/// One parent phone the child can chat with, as listed in the household's phone directory.
struct ChatContact {
    /// What messages name in their `contact`.
    QUuid id;
    /// The name the child sees for this phone.
    QString name;
    /// The user record name of the parent's cloud account that owns the phone.
    QString account;
    /// The phone's own identity.
    QUuid phone;
    /// This phone's hold on this entry: new when a phone registers or takes an entry over,
    /// kept when it renames itself.
    QUuid binding;

    bool operator==(const ChatContact &) const = default;

    static ChatContact fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
