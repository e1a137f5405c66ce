/*
 * Turns wallet events into stored JSON and back, decides whether a ledger row can be believed, and
 * moves rows out of the ledger. Reading tries the canonical decoder first and falls back to the
 * general JSON parser, so a row in an unusual form is still judged by its content. New events take
 * their family day and generation from the rules the database holds. Callers that drop a damaged
 * row call quarantine and then removeFromLedger in the same transaction.
 */
#include "KivoraCore/Wallet/WalletLedgerRows.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Database/RowView.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Wallet/CanonicalWalletEvent.h"
#include "KivoraCore/Wallet/LedgerSeal.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/StoredBytes.h"
#include "KivoraCore/Wallet/WalletLedger.h"

namespace kivora::WalletLedger::Rows {

using Kind = WalletEvent::Kind;

namespace {

template <class T>
QByteArray serializedValue(const T &value)
{
    return Json::serialize(Json::encode(value));
}

} // namespace

QByteArray encoded(const WalletEvent &event)
{
    // Json::serialize(event.toJson()) member by member, in the order it writes them, each
    // value written as the serializer writes it: every award writes a row, and this spares
    // building an object and sorting its keys for it.
    QByteArray text;
    // A UTF-16 unit needs at most three UTF-8 bytes, so an id of 36 units and a note of 20 reserve
    // 160 + 3 * 56 = 328 bytes. Escapes may need more; the buffer then simply grows.
    text.reserve(160 + 3 * (event.id.size() + event.note.size()));
    text.append('{');
    // An absent command leaves its key out instead of writing null. The comma can be added here
    // because "date" always follows. Keys stay in alphabetical order, so a new field has to go in
    // at its sorted place.
    if (event.commandID)
        text.append("\"commandID\":").append(serializedValue(*event.commandID)).append(',');
    text.append("\"date\":");
    Json::appendNumber(text, event.date.secondsSinceReferenceDate());
    text.append(",\"day\":");
    Json::appendString(text, event.day.toUtf8());
    text.append(",\"generation\":");
    Json::appendInteger(text, event.generation);
    text.append(",\"id\":");
    Json::appendString(text, event.id.toUtf8());
    text.append(",\"kind\":").append(serializedValue(event.kind));
    text.append(",\"note\":");
    Json::appendString(text, event.note.toUtf8());
    text.append(",\"seconds\":");
    Json::appendInteger(text, event.seconds);
    text.append(",\"stars\":");
    Json::appendInteger(text, event.stars);
    text.append('}');
    return text;
}

std::optional<WalletEvent> decodedEvent(const QByteArray &data)
{
    // An empty result here means only that the text is not in canonical form; the general parser
    // gives the verdict.
    if (std::optional<WalletEvent> event = CanonicalWalletEvent::decoded(data))
        return event;
    try {
        return WalletEvent::fromJson(Json::parse(data));
    } catch (const DecodingError &) {
        return std::nullopt;
    }
}

std::optional<WalletEvent> intactEvent(const Row &row)
{
    // A NULL or missing verdict counts as unverified.
    if (!row.get<std::optional<bool>>("verified").value_or(false))
        return std::nullopt;
    const std::optional<QByteArray> data = storedBytes(row.value("data"));
    std::optional<WalletEvent> event = data ? decodedEvent(*data) : std::nullopt;
    // The signature covers the data alone, so a changed id or day column shows up only in this
    // comparison.
    if (!event || row.value("id") != SqlValue(event->id) || row.value("day") != SqlValue(event->day))
        return std::nullopt;
    return event;
}

std::optional<WalletEvent> intactEvent(const RowView &row)
{
    using Type = SqlValue::Type;
    // These positions must match the first four columns of the caller's query.
    enum { idColumn, dayColumn, dataColumn, verifiedColumn };
    // A row as the ledger writes it: id and day as text, the JSON as a blob.
    if (row.type(verifiedColumn) == Type::Integer && row.integer(verifiedColumn) != 0
        && row.type(dataColumn) == Type::Blob && row.type(idColumn) == Type::Text && row.type(dayColumn) == Type::Text) {
        std::optional<WalletEvent> event = CanonicalWalletEvent::decoded(row.bytes(dataColumn));
        // A mismatch does not reject the row here; it falls through to the full check below.
        if (event && QString::fromUtf8(row.bytes(idColumn)) == event->id
            && QString::fromUtf8(row.bytes(dayColumn)) == event->day)
            return event;
    }
    // Anything else gets the full check, which also gives the verdict on a damaged row.
    return intactEvent(row.row());
}

bool familyRequired(Database &database, bool whenUnknown)
{
    // recoverLocally passes true for `whenUnknown`, so a NULL answer refuses local recovery.
    return database.fetchScalar<std::optional<bool>>(QStringLiteral("SELECT familyRequired()")).value_or(whenUnknown);
}

bool ledgerHolds(const QString &id, Database &database)
{
    return database.fetchScalar<bool>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM rewardEvent WHERE id=?)"), {id});
}

qint64 storedGeneration(Database &database)
{
    try {
        return RewardState::readAppliedRewards(RewardState::Key::policy, database).value_or(AppliedRewards{}).generation;
    } catch (const DecodingError &) {
        return 0;
    }
}

WalletEvent eventUnderRules(const QString &id, Kind kind, qint64 stars, qint64 seconds, const QString &note, Date date,
                            Database &database)
{
    // Read once, so that the day and the generation come from the same rules.
    const AppliedRewards applied = appliedRewards(database);
    return {id, kind, date, applied.rules.familyDay(date), stars, seconds, note, applied.generation, std::nullopt};
}

WalletEvent securityEvent(const QString &id, const QString &note, Date date, Database &database)
{
    // Bookkeeping that moves nothing is written on damaged rules too.
    const AppliedRewards applied = appliedRewardsAsStored(database);
    return {id, Kind::security, date, applied.rules.familyDay(date), 0, 0, note, applied.generation, std::nullopt};
}

void quarantine(const Row &row, Date now, Database &database)
{
    // Values go in by position, so their order must follow the table's columns. They come from the
    // fetched row, as it was found.
    database.execute(QStringLiteral("INSERT INTO walletQuarantine VALUES (?,?,?,?)"),
                     {row.value("id"), row.value("data"), row.value("signature"), now});
}

void removeFromLedger(const SqlValue &id, Database &database)
{
    // The id is bound as the stored SqlValue, without conversion to text. Once the row is gone,
    // checkAgainstCloud can append the confirmed event under the same id.
    database.execute(QStringLiteral("DELETE FROM rewardEvent WHERE id=?"), {id});
    database.execute(QStringLiteral("DELETE FROM rewardOutbox WHERE id=?"), {id});
    LedgerSeal::removed(id, database);
}

} // namespace kivora::WalletLedger::Rows
