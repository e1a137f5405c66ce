#pragma once

#include "KivoraPlatform/Cloud/CloudCaller.h"
#include "KivoraPlatform/Cloud/CloudChangeNotes.h"
#include "KivoraPlatform/Cloud/CloudRecord.h"
#include "KivoraPlatform/Cloud/CloudShare.h"
#include "KivoraPlatform/Cloud/CloudShareParticipant.h"
#include "KivoraPlatform/Cloud/CloudZoneAccess.h"

#include <QUrl>

#include <optional>

namespace kivora {

class CloudSqlite;

/// The store's side of zone-wide shares: their participants (tables "shares" and
/// "participants"), their stable URLs and who accepted them. The share record itself is
/// kept like any record; its participant list and URL are filled in from here when read.
class CloudShareBook {
public:
    CloudShareBook(CloudSqlite &database, CloudZoneAccess &access, CloudChangeNotes &notes)
        : m_database(database), m_access(access), m_notes(notes)
    {
    }

    /// The owner saved `share` in `zone`: makes the URL on the first save, keeps the
    /// acceptance of participants that stay, adds new ones as pending and drops the others.
    /// Throws CloudError ServerRejectedRequest (15) for a participant that is no account.
    void applySave(const CloudCaller &caller, const CloudZoneRow &zone, const CloudShare &share);
    /// The owner deleted the share of `zone`: every participant loses the zone.
    void applyDelete(const CloudZoneRow &zone);
    /// Puts the participants (owner first) and the URL into a share record read from the store.
    void fillIn(const CloudCaller &caller, const CloudZoneRow &zone, CloudRecord &record);

    /// The zone a share URL leads to; none when the URL is not one of this store's shares.
    std::optional<CloudZoneRow> zoneForURL(const QUrl &url);
    /// The caller's entry on the share of `zone`; none for a stranger.
    std::optional<CloudShareParticipant> participantEntry(const CloudCaller &caller, const CloudZoneRow &zone);
    /// Marks the caller's entry accepted; the zone enters the caller's shared database.
    /// False when it was accepted already (nothing changed).
    bool accept(const CloudCaller &caller, const CloudZoneRow &zone);

    /// A participant for an account, as a look-up answers it; none when no account has that
    /// user record name (or e-mail address).
    std::optional<CloudShareParticipant> participantForAccount(const CloudCaller &caller, const QString &account);
    std::optional<CloudShareParticipant> participantForEmail(const CloudCaller &caller, const QString &email);

private:
    static QString urlFor(const QString &token);
    QString emailOf(const QString &account);

    CloudSqlite &m_database;
    CloudZoneAccess &m_access;
    CloudChangeNotes &m_notes;
};

} // namespace kivora
