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

    /// The method stored in this computer's device keychain item
    /// "parent-center-entry-method"; no item is the local PIN. Throws the keychain's or the
    /// decoder's sentence.
    static ParentEntryMethod loadStored();
    /// Writes the method to that item, adding it when missing. Throws the keychain's sentence.
    void store() const;

    static ParentEntryMethod fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const ParentEntryMethod &) const = default;
};

} // namespace kivora
