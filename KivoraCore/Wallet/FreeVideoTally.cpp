/*
 * Keeps a total of playback time per day in a sealed JSON record beside the plain rows of
 * freeVideoPlayback, and answers a day's time from the larger of the two. Reads and writes go
 * through storedTally and storeTally, and a record that can't be relied on arrives as nullopt,
 * which the callers turn into a used-up day. Recording changes both a row and the record, so the
 * two belong in one transaction.
 */
#include "KivoraCore/Wallet/FreeVideoTally.h"

#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Wallet/RecordSeal.h"
#include "KivoraCore/Wallet/RewardState.h"
#include "KivoraCore/Wallet/SaturatingMath.h"
#include "KivoraPlatform/Logging/LoggingCategory.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <optional>

namespace kivora::FreeVideoTally {

KIVORA_LOGGING_CATEGORY(lcFreeVideoTally, "FreeVideoTally")

namespace {

/// Days kept in the record before the newest one: far more than any day still read.
constexpr qint64 keptDays = 40;
/// No day holds more than this (two days): a larger total reads as used up all the same.
constexpr qint64 largestDayMilliseconds = 2 * 24 * 3600 * 1000;

// MAX keeps a late or repeated report from lowering a row: 5000 followed by 3000 leaves 5000.
const QString upsertPlayback =
    QStringLiteral("INSERT INTO freeVideoPlayback (day, session, milliseconds) VALUES (?, ?, ?)\n"
                   "ON CONFLICT(day, session) DO UPDATE SET milliseconds = MAX(milliseconds, excluded.milliseconds)");

struct Tally {
    QMap<QString, qint64> days;
    QSet<QString> usedUp;

    // Days compare as text, which matches calendar order for ISO dates. Used-up days take part, so
    // a day known only as used up still makes the days before it old. An empty record has no
    // newest day.
    std::optional<QString> newestDay() const
    {
        std::optional<QString> newest;
        for (const QString &day : days.keys() + usedUp.values()) {
            if (!newest || *newest < day)
                newest = day;
        }
        return newest;
    }

    /// Used up: so recorded, or a day before the newest one without a total of its own.
    bool isUsedUp(const QString &day) const
    {
        if (usedUp.contains(day))
            return true;
        // With a total for day 10 alone, day 9 is used up, while day 11 is still open because
        // nothing newer is recorded.
        const std::optional<QString> newest = newestDay();
        return !days.contains(day) && newest && day < *newest;
    }

    void forgetOldDays()
    {
        // Dropping a day gives no time back: it lies before the newest day and has no total, so
        // isUsedUp then holds for it. If the newest key is not an ISO date, no cut-off can be
        // worked out and everything is kept.
        const std::optional<QString> newest = newestDay();
        const QDate first = newest ? QDate::fromString(*newest, Qt::ISODate).addDays(-keptDays) : QDate();
        if (!first.isValid())
            return;
        const QString firstKept = first.toString(Qt::ISODate);
        days.removeIf([&](const auto &entry) { return entry.key() < firstKept; });
        usedUp.removeIf([&](const QString &day) { return day < firstKept; });
    }

    QByteArray json() const
    {
        QJsonObject totals;
        for (auto entry = days.cbegin(); entry != days.cend(); ++entry)
            totals.insert(entry.key(), entry.value());
        // A QSet has no fixed order; sorting makes equal records encode to the same bytes.
        QStringList sortedUsedUp = usedUp.values();
        sortedUsedUp.sort();
        const QJsonObject object{{QStringLiteral("days"), totals},
                                 {QStringLiteral("usedUp"), QJsonArray::fromStringList(sortedUsedUp)}};
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }

    static std::optional<Tally> parsed(const QByteArray &json)
    {
        // Text that is not a JSON object gives an empty object here, whose missing members then
        // fail the type check below.
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        const QJsonValue totals = object.value(QStringLiteral("days"));
        const QJsonValue usedUp = object.value(QStringLiteral("usedUp"));
        if (!totals.isObject() || !usedUp.isArray())
            return std::nullopt;
        Tally tally;
        const QJsonObject totalsObject = totals.toObject();
        for (auto entry = totalsObject.begin(); entry != totalsObject.end(); ++entry) {
            // A value that is not a whole number yields -1, so a single test refuses it together
            // with negative totals. One bad entry rejects the whole record, not just its day.
            const qint64 milliseconds = entry.value().toInteger(-1);
            if (milliseconds < 0)
                return std::nullopt;
            tally.days.insert(entry.key(), milliseconds);
        }
        for (const QJsonValue &day : usedUp.toArray()) {
            if (!day.isString())
                return std::nullopt;
            tally.usedUp.insert(day.toString());
        }
        return tally;
    }
};

bool tallySigns(Database &database)
{
    // Signs a fixed text to learn whether the connection has a key; an empty signature means it
    // has none.
    return !database.fetchScalar<QByteArray>(QStringLiteral("SELECT walletSignature('record.')")).isEmpty();
}

/// The stored record when its seal vouches for it; an empty one where nothing is sealed
/// yet (no ledger key); nothing for damage.
std::optional<Tally> storedTally(Database &database)
{
    std::optional<QByteArray> json;
    try {
        json = RewardState::readSealedData(stateKey, database);
    } catch (const DecodingError &) {
        return std::nullopt;
    }
    // An absent record is normal only while nothing can be signed; once signing works, absence
    // counts as damage.
    if (!json)
        return tallySigns(database) ? std::nullopt : std::optional<Tally>(Tally());
    return Tally::parsed(*json);
}

void storeTally(const Tally &tally, Database &database)
{
    RewardState::writeSealedData(tally.json(), stateKey, database);
}

/// The sum of the day's rows that hold a whole, positive number of milliseconds.
qint64 playbackRowsSum(const QString &day, Database &database)
{
    // Saturating addition keeps huge rows from wrapping round to a small or negative sum before
    // the cap is applied.
    qint64 sum = 0;
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT milliseconds FROM freeVideoPlayback WHERE day=? "
                                                           "AND typeof(milliseconds)='integer' AND milliseconds>0"),
                                            {day}))
        sum = SaturatingMath::add(sum, row.integer(0));
    return std::min(sum, largestDayMilliseconds);
}

/// The playback's stored time, 0 for none or for a value that is not a whole number.
qint64 storedPlayback(const QString &day, const QString &session, Database &database)
{
    const std::optional<Row> row = database.fetchOne(
        QStringLiteral("SELECT milliseconds FROM freeVideoPlayback WHERE day=? AND session=? "
                       "AND typeof(milliseconds)='integer'"),
        {day, session});
    return row ? std::max<qint64>(0, row->integer(0)) : 0;
}

void reportDamage(const QString &day)
{
    qCWarning(lcFreeVideoTally).noquote() << "The record of free-video time fails its seal; the free-video time of"
                                          << day << "counts as used up.";
}

} // namespace

DayTime watched(const QString &day, qint64 limitMilliseconds, Database &database)
{
    const qint64 rows = playbackRowsSum(day, database);
    const std::optional<Tally> tally = storedTally(database);
    if (!tally)
        return {std::max(limitMilliseconds, rows), true};
    // With a limit of 1800000 and rows of 600000 the day reads 1800000; rows of 2400000 would read
    // as they are.
    if (tally->isUsedUp(day))
        return {std::max(limitMilliseconds, rows), false};
    return {std::max(tally->days.value(day, 0), rows), false};
}

void record(const QString &day, const QUuid &session, qint64 milliseconds, Database &database)
{
    if (milliseconds < 1)
        return;
    const QString sessionText = uuidText(session);
    std::optional<Tally> tally = storedTally(database);
    if (!tally) {
        reportDamage(day);
        // The replacement holds this day as used up and no totals, so the code below still stores
        // the row but adds no total.
        tally = Tally{{}, {day}};
    }
    // Both figures must be read before the upsert, or the new time would already be in them. With
    // a total of 10000 and 4000 stored for this playback, a report of 6500 adds 2500 and gives
    // 12500; a later report of 6000 adds nothing. If the row had been deleted, the full 6500 would
    // be added.
    const qint64 before = std::max(tally->days.value(day, 0), playbackRowsSum(day, database));
    const qint64 added = std::max<qint64>(0, milliseconds - storedPlayback(day, sessionText, database));
    database.execute(upsertPlayback, {day, sessionText, milliseconds});
    // A day that counts as used up only because it precedes the newest one must not get a total
    // here, since that total would open it again.
    if (!tally->isUsedUp(day))
        tally->days.insert(day, std::min(SaturatingMath::add(before, added), largestDayMilliseconds));
    tally->forgetOldDays();
    storeTally(*tally, database);
}

void markUsedUpIfDamaged(const QString &day, Database &database)
{
    if (storedTally(database))
        return;
    reportDamage(day);
    // The new record knows this day alone: earlier days then read as used up, and later ones start
    // from their rows.
    storeTally(Tally{{}, {day}}, database);
}

void migrate(Database &database)
{
    if (!RecordSeal::sealsAsFound(database))
        return;
    Tally tally;
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT DISTINCT day FROM freeVideoPlayback WHERE typeof(day)='text'"))) {
        const QString day = row.text(0);
        tally.days.insert(day, playbackRowsSum(day, database));
    }
    tally.forgetOldDays();
    // Stored even when there are no rows, because a missing record reads as damage where a key
    // signs.
    storeTally(tally, database);
}

} // namespace kivora::FreeVideoTally
