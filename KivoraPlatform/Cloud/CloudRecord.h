#pragma once

#include "KivoraPlatform/Cloud/CloudRecordID.h"
#include "KivoraPlatform/Cloud/CloudValue.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace kivora {

/// One record of the family cloud: its id, its type, its typed fields, and the system fields
/// that only the service sets (change tag, dates, creator and last modifier).
///
/// Setting or removing a field marks its key as changed; the changed-keys save policy sends
/// only those. A record handed back by the service has no changed keys.
class CloudRecord {
public:
    /// What the service stamps on a saved record. Empty in a record made by the caller.
    struct SystemFields {
        QString changeTag;
        std::optional<CloudDate> creationDate;
        std::optional<CloudDate> modificationDate;
        /// User record names; the placeholder CloudZoneID::currentUserDefaultName when it
        /// is the caller.
        std::optional<QString> creatorUserRecordName;
        std::optional<QString> lastModifiedUserRecordName;
    };

    CloudRecord() = default;
    CloudRecord(const QString &recordType, const CloudRecordID &recordID);

    const CloudRecordID &recordID() const { return m_recordID; }
    const QString &recordType() const { return m_recordType; }

    const QString &recordChangeTag() const { return m_system.changeTag; }
    std::optional<CloudDate> creationDate() const { return m_system.creationDate; }
    std::optional<CloudDate> modificationDate() const { return m_system.modificationDate; }
    std::optional<QString> creatorUserRecordName() const { return m_system.creatorUserRecordName; }
    std::optional<QString> lastModifiedUserRecordName() const { return m_system.lastModifiedUserRecordName; }
    const SystemFields &systemFields() const { return m_system; }

    bool hasValue(const QString &key) const { return m_values.contains(key); }
    std::optional<CloudValue> value(const QString &key) const;
    /// The field's value when it holds a `T`; none when absent or of another type.
    template <typename T>
    std::optional<T> valueAs(const QString &key) const;
    const QMap<QString, CloudValue> &values() const { return m_values; }
    QStringList allKeys() const { return m_values.keys(); }

    void setValue(const QString &key, const CloudValue &value);
    void removeValue(const QString &key);
    QStringList changedKeys() const;

    /// Bytes of all field values kept inside the record (asset files excluded).
    qint64 inlineByteCount() const;

    // For the service's side only.
    void setSystemFields(const SystemFields &system) { m_system = system; }
    void setValuesUnchanged(const QMap<QString, CloudValue> &values);

private:
    CloudRecordID m_recordID;
    QString m_recordType;
    QMap<QString, CloudValue> m_values;
    QSet<QString> m_changedKeys;
    SystemFields m_system;
};

template <typename T>
std::optional<T> CloudRecord::valueAs(const QString &key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        return std::nullopt;
    if (const T *typed = std::get_if<T>(&found.value()))
        return *typed;
    return std::nullopt;
}

} // namespace kivora
