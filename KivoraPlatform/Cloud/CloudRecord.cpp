/*
 * Keeps a record's fields together with the set of keys touched since the values were last loaded
 * through setValuesUnchanged().
 */
#include "KivoraPlatform/Cloud/CloudRecord.h"

#include <algorithm>

namespace kivora {

CloudRecord::CloudRecord(const QString &recordType, const CloudRecordID &recordID)
    : m_recordID(recordID), m_recordType(recordType)
{
}

std::optional<CloudValue> CloudRecord::value(const QString &key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        return std::nullopt;
    return found.value();
}

void CloudRecord::setValue(const QString &key, const CloudValue &value)
{
    m_values.insert(key, value);
    m_changedKeys.insert(key);
}

void CloudRecord::removeValue(const QString &key)
{
    m_values.remove(key);
    // Marked even when the key held no value, so a removal shows up in changedKeys() although
    // values() no longer has it.
    m_changedKeys.insert(key);
}

QStringList CloudRecord::changedKeys() const
{
    QStringList keys(m_changedKeys.begin(), m_changedKeys.end());
    // QSet has no stable order; sorting gives the same list for the same keys.
    std::sort(keys.begin(), keys.end());
    return keys;
}

qint64 CloudRecord::inlineByteCount() const
{
    qint64 count = 0;
    // Key names count too, in UTF-8 bytes: a key "é" adds 2.
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it)
        count += it.key().toUtf8().size() + CloudValues::inlineByteCount(it.value());
    return count;
}

void CloudRecord::setValuesUnchanged(const QMap<QString, CloudValue> &values)
{
    m_values = values;
    m_changedKeys.clear();
}

} // namespace kivora
