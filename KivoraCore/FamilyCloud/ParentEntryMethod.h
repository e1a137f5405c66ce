#pragma once

#include <QJsonValue>
#include <QUuid>

#include <optional>

namespace kivora {

/// How the parent centre is entered on this computer: with the local parent PIN, or by an
/// approval on the parent's phone for one family. JSON: {"pin":{}} or
/// {"phone":{"family":"<UUID>"}}; anything else fails with a `DecodingError`.
struct ParentEntryMethod {
    /// The family whose phone approves; nothing for the local PIN.
    std::optional<QUuid> phoneFamily;

    static ParentEntryMethod pin() { return {}; }
    static ParentEntryMethod phone(const QUuid &family) { return {family}; }
    bool isPIN() const { return !phoneFamily; }

    static ParentEntryMethod fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const ParentEntryMethod &) const = default;
};

} // namespace kivora
