/*
 * Presents a cloud record as a zone-wide share and holds no state beside m_record. Getters decode
 * the record's fields at each call and setters write straight back, so the record handed out for
 * saving reflects the last change. Participants sit in one field as a JSON array: adding or
 * removing one decodes the list, edits that copy and writes it back whole through setParticipants.
 */
#include "KivoraPlatform/Cloud/CloudShare.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kivora {

CloudShare::CloudShare(const CloudZoneID &zone)
    : m_record(QString::fromLatin1(recordType), recordIDFor(zone))
{
    setPublicPermission(CloudShareParticipant::Permission::None);
    setParticipants({});
}

std::optional<CloudShare> CloudShare::fromRecord(const CloudRecord &record)
{
    // Type and name must both match; a record of the share type under another name gives none.
    if (record.recordType() != QLatin1String(recordType)
        || record.recordID().recordName != QLatin1String(zoneWideShareRecordName))
        return std::nullopt;
    return CloudShare(record);
}

CloudRecordID CloudShare::recordIDFor(const CloudZoneID &zone)
{
    return {QString::fromLatin1(zoneWideShareRecordName), zone};
}

std::optional<QUrl> CloudShare::url() const
{
    const auto text = m_record.valueAs<QString>(QString::fromLatin1(urlKey));
    if (!text)
        return std::nullopt;
    return QUrl(*text);
}

QString CloudShare::title() const
{
    return m_record.valueAs<QString>(QString::fromLatin1(titleKey)).value_or(QString());
}

void CloudShare::setTitle(const QString &title)
{
    m_record.setValue(QString::fromLatin1(titleKey), title);
}

CloudShareParticipant::Permission CloudShare::publicPermission() const
{
    // A record without the field reads as raw 1, and a value outside 1 to 3, such as 0 or 4,
    // becomes Unknown instead of being cast.
    const qint64 value = m_record.valueAs<qint64>(QString::fromLatin1(publicPermissionKey)).value_or(1);
    return value >= 1 && value <= 3 ? CloudShareParticipant::Permission(value)
                                    : CloudShareParticipant::Permission::Unknown;
}

void CloudShare::setPublicPermission(CloudShareParticipant::Permission permission)
{
    m_record.setValue(QString::fromLatin1(publicPermissionKey), qint64(permission));
}

QList<CloudShareParticipant> CloudShare::participants() const
{
    const QByteArray json =
        m_record.valueAs<QByteArray>(QString::fromLatin1(participantsKey)).value_or(QByteArray());
    QList<CloudShareParticipant> participants;
    // Missing, empty or malformed JSON gives an empty array, hence no participants rather than an
    // error.
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    for (const QJsonValue &entry : array)
        participants.append(CloudShareParticipant::fromJson(entry.toObject()));
    return participants;
}

std::optional<CloudShareParticipant> CloudShare::owner() const
{
    for (const CloudShareParticipant &participant : participants()) {
        if (participant.role == CloudShareParticipant::Role::Owner)
            return participant;
    }
    return std::nullopt;
}

std::optional<CloudShareParticipant> CloudShare::currentUserParticipant() const
{
    for (const CloudShareParticipant &participant : participants()) {
        if (participant.userRecordName == QLatin1String(CloudZoneID::currentUserDefaultName))
            return participant;
    }
    return std::nullopt;
}

void CloudShare::addParticipant(const CloudShareParticipant &participant)
{
    QList<CloudShareParticipant> list = participants();
    for (CloudShareParticipant &existing : list) {
        // The name is tested first because two absent names compare equal: without the test, a
        // second entry known by e-mail alone would replace the first. As it is, both are kept.
        if (participant.userRecordName && existing.userRecordName == participant.userRecordName) {
            // An owner's entry stays as it is, and the given one is not appended either.
            if (existing.role != CloudShareParticipant::Role::Owner)
                existing = participant;
            setParticipants(list);
            return;
        }
    }
    list.append(participant);
    setParticipants(list);
}

void CloudShare::removeParticipant(const QString &userRecordName)
{
    QList<CloudShareParticipant> list = participants();
    list.removeIf([&](const CloudShareParticipant &participant) {
        // An entry without a user record name never equals the given string, so it stays.
        return participant.userRecordName == userRecordName
            && participant.role != CloudShareParticipant::Role::Owner;
    });
    setParticipants(list);
}

void CloudShare::removeParticipant(const CloudShareParticipant &participant)
{
    QList<CloudShareParticipant> list = participants();
    list.removeIf([&](const CloudShareParticipant &entry) {
        return entry == participant && entry.role != CloudShareParticipant::Role::Owner;
    });
    setParticipants(list);
}

void CloudShare::setParticipants(const QList<CloudShareParticipant> &participants)
{
    QJsonArray array;
    for (const CloudShareParticipant &participant : participants)
        array.append(participant.toJson());
    // An empty list is written as "[]", so a new share has the field from the start.
    m_record.setValue(QString::fromLatin1(participantsKey), QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace kivora
