#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kivora {

/// One person on a zone-wide share, with the other platform's enumeration values.
struct CloudShareParticipant {
    enum class Role : int { Unknown = 0, Owner = 1, PrivateUser = 3 };
    enum class Permission : int { Unknown = 0, None = 1, ReadOnly = 2, ReadWrite = 3 };
    enum class AcceptanceStatus : int { Unknown = 0, Pending = 1, Accepted = 2 };

    /// The participant's user record name; none for an e-mail address that names no account.
    /// The caller's own entry carries the placeholder CloudZoneID::currentUserDefaultName.
    std::optional<QString> userRecordName;
    QString emailAddress;
    Role role = Role::PrivateUser;
    Permission permission = Permission::ReadOnly;
    AcceptanceStatus acceptanceStatus = AcceptanceStatus::Pending;

    QJsonObject toJson() const;
    /// Reads what toJson wrote; unknown numbers read as Unknown.
    static CloudShareParticipant fromJson(const QJsonObject &object);

    bool operator==(const CloudShareParticipant &) const = default;
};

} // namespace kivora
