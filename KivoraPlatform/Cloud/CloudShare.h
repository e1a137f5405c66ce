#pragma once

#include "KivoraPlatform/Cloud/CloudRecord.h"
#include "KivoraPlatform/Cloud/CloudShareParticipant.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace kivora {

/// A zone-wide share: the record "cloudkit.zoneshare" of type "cloudkit.share" in the zone
/// it shares. It is saved and deleted like any record (by the zone's owner only); the
/// service keeps its participants, their acceptance and its stable URL.
class CloudShare {
public:
    static constexpr const char *recordType = "cloudkit.share";
    static constexpr const char *zoneWideShareRecordName = "cloudkit.zoneshare";
    // The record's fields.
    static constexpr const char *titleKey = "cloudkit.title";
    static constexpr const char *publicPermissionKey = "cloudkit.publicPermission";
    static constexpr const char *participantsKey = "cloudkit.participants";
    static constexpr const char *urlKey = "cloudkit.url";

    /// A new share of `zone`, not yet saved: public permission none, no participants.
    explicit CloudShare(const CloudZoneID &zone);
    /// A new share of no zone yet (a value to assign to).
    CloudShare() : CloudShare(CloudZoneID{}) {}

    /// The share held in `record`; none when the record is not a zone-wide share.
    static std::optional<CloudShare> fromRecord(const CloudRecord &record);
    /// The record to save; it keeps the change tag of the record this share was read from.
    const CloudRecord &record() const { return m_record; }
    static CloudRecordID recordIDFor(const CloudZoneID &zone);

    const CloudRecordID &recordID() const { return m_record.recordID(); }
    /// The share's address, once the service has saved it.
    std::optional<QUrl> url() const;

    QString title() const;
    void setTitle(const QString &title);
    CloudShareParticipant::Permission publicPermission() const;
    void setPublicPermission(CloudShareParticipant::Permission permission);

    /// Every participant, the owner included (in a share read from the service).
    QList<CloudShareParticipant> participants() const;
    /// The owner's entry; none in a share that the service has not saved yet.
    std::optional<CloudShareParticipant> owner() const;
    /// The entry of the account that read this share (its user record name is the
    /// placeholder CloudZoneID::currentUserDefaultName): the owner's own entry for the
    /// owner; none when the share does not list the reader.
    std::optional<CloudShareParticipant> currentUserParticipant() const;
    /// Adds `participant`, or replaces the entry of the same user record name.
    void addParticipant(const CloudShareParticipant &participant);
    /// Removes the entry of `userRecordName`; the owner cannot be removed.
    void removeParticipant(const QString &userRecordName);
    /// Removes the entries equal to `participant` (also one without a user record name,
    /// added by an e-mail address that names no account); the owner cannot be removed.
    void removeParticipant(const CloudShareParticipant &participant);

private:
    explicit CloudShare(const CloudRecord &record) : m_record(record) {}
    void setParticipants(const QList<CloudShareParticipant> &participants);

    CloudRecord m_record;
};

} // namespace kivora
