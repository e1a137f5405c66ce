/*
 * Keeps a stored set of record names in step with a zone's change feed and hands them out as
 * sorted ids. recordIDs() either starts refresh() or waits for the one running; refresh() passes
 * each answer to takeAnswer() until no more are coming, then sortedIDs() builds the list from
 * m_checkpoint. Token and names advance together, answer by answer, so a refresh that fails midway
 * keeps the answers already taken.
 */
#include "KivoraCore/FamilyCloud/ZoneRecordIndex.h"

#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

#include <QCoroSignal>

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace kivora {

namespace {

constexpr int changesPerAnswer = 200;

/// UTF-8 of the composed text orders like its Unicode scalars.
QByteArray indexOrderKey(const QString &name)
{
    // Composing first gives "e" plus U+0301 the same key as "é". Comparing UTF-16 units instead
    // would put U+1F600, stored as surrogates from 0xD83D, before U+FF5E.
    return name.normalized(QString::NormalizationForm_C).toUtf8();
}

} // namespace

ZoneRecordIndex::ZoneRecordIndex(CloudDatabase database, CloudZoneID zone, QString type, QString key,
                                 UserDefaults &defaults)
    : m_database(std::move(database)), m_zone(std::move(zone)), m_type(std::move(type)), m_key(std::move(key)),
      m_defaults(defaults)
{
    m_checkpoint = readCheckpoint(m_defaults.data(m_key)).value_or(Checkpoint());
}

QCoro::Task<QList<CloudRecordID>> ZoneRecordIndex::recordIDs()
{
    if (m_running) {
        // This copy keeps the refresh alive for its waiters after m_running is reset.
        const std::shared_ptr<ZoneIndexRefresh> running = m_running;
        co_await qCoro(running.get(), &ZoneIndexRefresh::finished);
        if (running->failure)
            std::rethrow_exception(running->failure);
        co_return running->ids;
    }
    const auto running = std::make_shared<ZoneIndexRefresh>();
    // Set before the first suspension, so a caller arriving during the fetch finds it.
    m_running = running;
    try {
        running->ids = co_await refresh();
    } catch (...) {
        // Held back until the waiters are told; throwing here would leave them waiting and
        // m_running set.
        running->failure = std::current_exception();
    }
    // Reset before the signal: a later caller must start a new refresh, not wait for a signal
    // already sent.
    m_running.reset();
    emit running->finished();
    if (running->failure)
        std::rethrow_exception(running->failure);
    co_return running->ids;
}

QCoro::Task<QList<CloudRecordID>> ZoneRecordIndex::refresh()
{
    bool restarted = false;
    bool moreComing = true;
    while (moreComing) {
        bool expired = false;
        try {
            const CloudZoneChanges changes =
                co_await m_database.fetchZoneChanges(m_zone, m_checkpoint.token, QStringList(), changesPerAnswer);
            takeAnswer(changes);
            moreComing = changes.moreComing;
        } catch (const CloudError &error) {
            // A second expiry in the same refresh is passed on, which keeps this loop from
            // restarting endlessly.
            if (error.code() != CloudErrorCode::ChangeTokenExpired || restarted)
                throw;
            expired = true;
        }
        if (expired) {
            // Read the whole zone again, once.
            restarted = true;
            // The names go with the token, since a read from the start would not take out names
            // deleted in the meantime.
            m_checkpoint = Checkpoint();
            m_defaults.removeInBackground(m_key);
        }
    }
    co_return sortedIDs();
}

void ZoneRecordIndex::takeAnswer(const CloudZoneChanges &changes)
{
    // Working on a copy leaves m_checkpoint untouched when a result below throws, so the next
    // refresh asks from the same token again.
    Checkpoint next = m_checkpoint;
    for (const CloudRecordResult &result : changes.modifications.results) {
        if (result.error)
            throw *result.error;
        if (result.record && result.record->recordType() == m_type)
            next.names.insert(result.recordID.recordName);
    }
    // Record names are unique within a zone, whatever the deleted record's type.
    for (const CloudZoneChanges::Deletion &deletion : changes.deletions)
        next.names.remove(deletion.recordID.recordName);
    next.token = changes.changeToken;
    saveCheckpoint(next);
    m_checkpoint = next;
}

void ZoneRecordIndex::saveCheckpoint(const Checkpoint &checkpoint)
{
    QJsonArray names;
    for (const QString &name : checkpoint.names)
        names.append(name);
    QJsonObject stored{{"names", names}};
    if (!checkpoint.token.isEmpty())
        stored.insert("token", QString::fromLatin1(checkpoint.token.toBase64()));
    // Written on the store's thread: a pass runs on the GUI thread, and a checkpoint lost
    // with a crash only makes the next refresh read more of the feed again.
    m_defaults.setInBackground(m_key, Json::serialize(stored));
}

std::optional<ZoneRecordIndex::Checkpoint> ZoneRecordIndex::readCheckpoint(const QByteArray &stored)
{
    QJsonValue value;
    try {
        value = Json::parse(stored);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const QJsonValue names = object.value("names");
    const QJsonValue token = object.value("token");
    if (!names.isArray() || !(token.isUndefined() || token.isString()))
        return std::nullopt;
    Checkpoint checkpoint;
    for (const QJsonValue &name : names.toArray()) {
        if (!name.isString())
            return std::nullopt;
        checkpoint.names.insert(name.toString());
    }
    // An absent token reads as empty text and decodes to an empty token. Aborting on errors
    // rejects damaged text, which would otherwise decode to a different token.
    const auto decoded = QByteArray::fromBase64Encoding(token.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    checkpoint.token = *decoded;
    return checkpoint;
}

QList<CloudRecordID> ZoneRecordIndex::sortedIDs() const
{
    QList<QString> names(m_checkpoint.names.begin(), m_checkpoint.names.end());
    // QSet has no defined order, so the names are sorted for a repeatable result.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return indexOrderKey(a) < indexOrderKey(b); });
    QList<CloudRecordID> ids;
    for (const QString &name : names)
        ids.append(CloudRecordID(name, m_zone));
    return ids;
}

} // namespace kivora
