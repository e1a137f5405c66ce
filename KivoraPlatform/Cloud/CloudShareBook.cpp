/*
 * Keeps shares in SQLite: a "shares" row ties a zone to a random token, and "participants" rows
 * hold the permission and acceptance of invited accounts. Saving a share brings those rows in line
 * with its list, and reading it turns them back into record fields. A URL is resolved by its token
 * to a zone, after which the caller's entry can be looked up and accepted. The zone's owner has no
 * participant row; that entry is built from the zone itself. m_notes is told when an account gains
 * or loses a shared zone.
 */
#include "KivoraPlatform/Cloud/CloudShareBook.h"

#include "KivoraPlatform/Cloud/CloudError.h"
#include "KivoraPlatform/Cloud/CloudSqlite.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

namespace kivora {

namespace CloudShareURL {
const QString prefix = QStringLiteral("https://www.icloud.com/share/");
// The length is repeated in the pattern of tokenOf; if the two differ, URLs made here no longer
// resolve.
constexpr int tokenLength = 26;

QString makeToken()
{
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString token;
    // bounded(36) yields 0 to 35, so the array's closing null is never picked. 26 characters out
    // of 36 give about 134 random bits.
    for (int i = 0; i < tokenLength; ++i)
        token.append(QChar::fromLatin1(alphabet[QRandomGenerator::system()->bounded(36)]));
    return token;
}

/// The token of a share URL; empty when the text is not a share URL of this form.
QString tokenOf(const QUrl &url)
{
    static const QRegularExpression form(QStringLiteral("^/share/([0-9a-z]{26})$"));
    // QUrl keeps scheme and host in lower case, so these comparisons also hold for a URL typed in
    // capitals; the token itself must be lower case.
    if (url.scheme() != QLatin1String("https") || url.host() != QLatin1String("www.icloud.com"))
        return {};
    const QRegularExpressionMatch match = form.match(url.path());
    return match.hasMatch() ? match.captured(1) : QString();
}
} // namespace CloudShareURL

QString CloudShareBook::urlFor(const QString &token)
{
    return CloudShareURL::prefix + token;
}

void CloudShareBook::applySave(const CloudCaller &caller, const CloudZoneRow &zone, const CloudShare &share)
{
    // The whole list is checked before the first write, so a rejected participant leaves the
    // tables as they were. With the account as key, one listed twice counts once, with the
    // permission of its last entry.
    QHash<QString, CloudShareParticipant::Permission> wanted;
    for (const CloudShareParticipant &participant : share.participants()) {
        if (participant.role == CloudShareParticipant::Role::Owner)
            continue;
        const QString account = participant.userRecordName ? caller.accountFromCaller(*participant.userRecordName)
                                                           : QString();
        // An entry without a name has an empty account and is refused, as is the zone's owner
        // listed under a role other than Owner. participantForAccount serves here just to test
        // that the account exists.
        if (account.isEmpty() || account == zone.owner || !participantForAccount(caller, account))
            throw CloudError(CloudErrorCode::ServerRejectedRequest,
                             QStringLiteral("A share participant is not an account of this cloud"));
        // Any permission other than ReadWrite is stored as ReadOnly.
        wanted.insert(account, participant.permission == CloudShareParticipant::Permission::ReadWrite
                                   ? CloudShareParticipant::Permission::ReadWrite
                                   : CloudShareParticipant::Permission::ReadOnly);
    }
    // A later save makes a token too, but IGNORE drops it when the zone already has a row, so the
    // URL stays the same.
    m_database.prepare("INSERT OR IGNORE INTO shares(zone, token) VALUES (?, ?)")
        .bind(zone.id, CloudShareURL::makeToken())
        .run();

    // Read before the deletes below, since afterwards it could no longer be told whether a dropped
    // account had accepted.
    const QStringList accepted = m_access.acceptedParticipants(zone.id);
    QStringList listed;
    {
        // The names are collected first and the select goes out of scope, so the deletes do not
        // change the table while it is being read.
        auto select = m_database.prepare("SELECT account FROM participants WHERE zone = ?");
        select.bind(zone.id);
        while (select.next())
            listed.append(select.text(0));
    }
    for (const QString &account : listed) {
        if (wanted.contains(account))
            continue;
        m_database.prepare("DELETE FROM participants WHERE zone = ? AND account = ?").bind(zone.id, account).run();
        // A zone enters an account's shared database on acceptance, so a dropped participant who
        // was still pending has nothing to lose and gets no note.
        if (accepted.contains(account))
            m_notes.zoneGone(account, CloudDatabaseScope::Shared, zone);
    }
    for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it) {
        // On a conflict the acceptance is left alone. With A accepted and B pending, a save that
        // lists A and C removes B, leaves A accepted and adds C as pending.
        m_database
            .prepare("INSERT INTO participants(zone, account, permission, acceptance) VALUES (?, ?, ?, ?) "
                     "ON CONFLICT(zone, account) DO UPDATE SET permission = excluded.permission")
            .bind(zone.id, it.key(), int(it.value()), int(CloudShareParticipant::AcceptanceStatus::Pending))
            .run();
    }
}

void CloudShareBook::applyDelete(const CloudZoneRow &zone)
{
    for (const QString &account : m_access.acceptedParticipants(zone.id))
        m_notes.zoneGone(account, CloudDatabaseScope::Shared, zone);
    m_database.prepare("DELETE FROM shares WHERE zone = ?").bind(zone.id).run();
}

void CloudShareBook::fillIn(const CloudCaller &caller, const CloudZoneRow &zone, CloudRecord &record)
{
    QJsonArray participants;
    CloudShareParticipant owner;
    owner.userRecordName = caller.nameForCaller(zone.owner);
    owner.emailAddress = emailOf(zone.owner);
    owner.role = CloudShareParticipant::Role::Owner;
    owner.permission = CloudShareParticipant::Permission::ReadWrite;
    owner.acceptanceStatus = CloudShareParticipant::AcceptanceStatus::Accepted;
    participants.append(owner.toJson());
    {
        // The LEFT JOIN keeps a participant whose account row is missing; the e-mail is then null
        // and becomes an empty string.
        auto select = m_database.prepare(
            "SELECT participants.account, participants.permission, participants.acceptance, accounts.email "
            "FROM participants LEFT JOIN accounts ON accounts.name = participants.account "
            "WHERE participants.zone = ? ORDER BY participants.rowid");
        select.bind(zone.id);
        while (select.next()) {
            CloudShareParticipant entry;
            entry.userRecordName = caller.nameForCaller(select.text(0));
            entry.permission = CloudShareParticipant::Permission(select.integer(1));
            entry.acceptanceStatus = CloudShareParticipant::AcceptanceStatus(select.integer(2));
            entry.emailAddress = select.isNull(3) ? QString() : select.text(3);
            participants.append(entry.toJson());
        }
    }
    QMap<QString, CloudValue> values = record.values();
    // The insert replaces any list saved with the record, so the tables decide what a reader sees.
    values.insert(QString::fromLatin1(CloudShare::participantsKey),
                  QJsonDocument(participants).toJson(QJsonDocument::Compact));
    auto token = m_database.prepare("SELECT token FROM shares WHERE zone = ?");
    token.bind(zone.id);
    if (token.next())
        values.insert(QString::fromLatin1(CloudShare::urlKey), urlFor(token.text(0)));
    record.setValuesUnchanged(values);
}

std::optional<CloudZoneRow> CloudShareBook::zoneForURL(const QUrl &url)
{
    const QString token = CloudShareURL::tokenOf(url);
    if (token.isEmpty())
        return std::nullopt;
    auto select = m_database.prepare(
        "SELECT zones.id, zones.owner, zones.name FROM shares JOIN zones ON zones.id = shares.zone "
        "WHERE shares.token = ?");
    select.bind(token);
    if (!select.next())
        return std::nullopt;
    return CloudZoneRow{select.integer(0), select.text(1), select.text(2), false, false};
}

std::optional<CloudShareParticipant> CloudShareBook::participantEntry(const CloudCaller &caller,
                                                                      const CloudZoneRow &zone)
{
    CloudShareParticipant entry;
    entry.userRecordName = caller.nameForCaller(caller.account);
    entry.emailAddress = emailOf(caller.account);
    if (zone.owner == caller.account) {
        entry.role = CloudShareParticipant::Role::Owner;
        entry.permission = CloudShareParticipant::Permission::ReadWrite;
        entry.acceptanceStatus = CloudShareParticipant::AcceptanceStatus::Accepted;
        return entry;
    }
    auto select = m_database.prepare("SELECT permission, acceptance FROM participants WHERE zone = ? AND account = ?");
    select.bind(zone.id, caller.account);
    if (!select.next())
        return std::nullopt;
    entry.permission = CloudShareParticipant::Permission(select.integer(0));
    entry.acceptanceStatus = CloudShareParticipant::AcceptanceStatus(select.integer(1));
    return entry;
}

bool CloudShareBook::accept(const CloudCaller &caller, const CloudZoneRow &zone)
{
    m_database.prepare("UPDATE participants SET acceptance = ? WHERE zone = ? AND account = ? AND acceptance <> ?")
        .bind(int(CloudShareParticipant::AcceptanceStatus::Accepted), zone.id, caller.account,
              int(CloudShareParticipant::AcceptanceStatus::Accepted))
        .run();
    // Zero rows means that the entry was accepted already or that the caller has none, as is the
    // case for the owner. The count belongs to the latest statement, so it is read before anything
    // else runs.
    if (m_database.changes() == 0)
        return false;
    m_notes.zoneChanged(caller.account, CloudDatabaseScope::Shared, zone);
    return true;
}

std::optional<CloudShareParticipant> CloudShareBook::participantForAccount(const CloudCaller &caller,
                                                                           const QString &account)
{
    auto select = m_database.prepare("SELECT email FROM accounts WHERE name = ?");
    select.bind(account);
    if (!select.next())
        return std::nullopt;
    CloudShareParticipant participant;
    participant.userRecordName = caller.nameForCaller(account);
    participant.emailAddress = select.isNull(0) ? QString() : select.text(0);
    return participant;
}

std::optional<CloudShareParticipant> CloudShareBook::participantForEmail(const CloudCaller &caller,
                                                                         const QString &email)
{
    auto select = m_database.prepare("SELECT name FROM accounts WHERE email = ?");
    select.bind(email);
    if (!select.next())
        return std::nullopt;
    CloudShareParticipant participant;
    participant.userRecordName = caller.nameForCaller(select.text(0));
    participant.emailAddress = email;
    return participant;
}

QString CloudShareBook::emailOf(const QString &account)
{
    auto select = m_database.prepare("SELECT email FROM accounts WHERE name = ?");
    select.bind(account);
    // next() has to run first, as it steps to the row that isNull and text read. An unknown
    // account and one without an e-mail address both give an empty string.
    return select.next() && !select.isNull(0) ? select.text(0) : QString();
}

} // namespace kivora
