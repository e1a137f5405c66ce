/*
 * Stores reading sessions with a seal, pays tickets for finished sections and remembers one
 * recommended work per day. Saving first upserts the session, and only a version that was really
 * stored goes on to settlement, in the same write call. Settlement uses the typingAwards table
 * both to recognise a section already paid and to count recent practice of the same passage.
 * Reading back leaves out rows whose seal does not vouch for their id, revision and data.
 */
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Training/ReadingSeals.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/RecordSeal.h"
#include "KivoraCore/Wallet/StoredBytes.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletLedger.h"

namespace kivora {

namespace {

/// Share of correctly typed units at which a section earns its tickets.
constexpr double sectionAwardAccuracy = 0.9;
/// Days before a score in which earlier practice of the same passage lowers its tickets.
constexpr int passageRewardDays = 7;

// A higher revision wins whatever its time, and at equal revisions the later or equal time wins.
// Against stored revision 3 at time 100, revision 4 at 50 and revision 3 at 100 replace the row,
// while revision 3 at 99 changes nothing.
const QString readingSessionUpsert = QStringLiteral(
    "INSERT INTO readingSessions (id,modified,data,revision) VALUES (?,?,?,?)\n"
    "ON CONFLICT(id) DO UPDATE SET modified=excluded.modified, data=excluded.data, revision=excluded.revision\n"
    "WHERE excluded.revision > readingSessions.revision\n"
    "   OR (excluded.revision = readingSessions.revision AND excluded.modified >= readingSessions.modified)");

/// The tickets a section's typing asks for, given how often the passage was settled before.
qint64 sectionTickets(const ReadingScore &score, qint64 earlier, qint64 segmentValue)
{
    // An eligibility that is not set counts as not eligible, and a score without attempts pays
    // nothing whatever its accuracy.
    if (score.eligible != true || score.attempts == 0 || score.accuracy() < sectionAwardAccuracy)
        return 0;
    if (earlier == 0)
        return segmentValue;
    // Integer division rounds down: a segment value of 5 pays 5 the first time, 2 the second and 0
    // after that.
    return earlier == 1 ? segmentValue / 2 : 0;
}

/// The question numbers a score pays, counted through the whole session.
QList<qint64> paidQuestions(const ReadingSession &session)
{
    const ReadingScore &score = session.scores.constLast();
    qint64 offset = 0;
    for (qsizetype i = 0; i + 1 < session.scores.size(); ++i)
        offset += session.scores.at(i).answers.size();
    QList<qint64> indexes = score.correctQuizIndices.value_or(QList<qint64>());
    // Without recorded indices, the count of right answers stands in: 2 right answers give
    // questions 0 and 1 before the offset.
    if (!score.correctQuizIndices) {
        for (qint64 q = 0; q < score.rightAnswers; ++q)
            indexes.append(q);
    }
    for (qint64 &index : indexes)
        index += offset;
    return indexes;
}

// The caller must ensure that the last score exists and has a date, since both are read here
// unchecked.
void settleReadingSection(const ReadingSession &session, Database &database)
{
    const ReadingScore &score = session.scores.constLast();
    const Date scoreDate = *score.date;
    // One key per session and segment, so saving the same result again stops at the lookup below
    // and pays nothing more.
    const QString awardKey = uuidText(session.id) + u':' + QString::number(session.segmentIndex);
    if (database.fetchScalar<bool>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM typingAwards WHERE id=?)"), {awardKey}))
        return;
    const Date now = Date::now();
    TrainingStore::checkClockBeforeAward(now, database);
    const QString passage = session.workID + u':' + QString::number(session.segmentIndex);
    // A damaged rule state grants nothing through the wallet, as for typing rounds.
    const RewardRules rules = WalletLedger::appliedRewardsAsStored(database).rules;
    const LearningRewards values = rules.effectiveLearningValues();
    // Days are counted in the family's time zone, so the window starts at the same local clock
    // time seven days before. A score of 15 March, 10:00 counts practice after 8 March, 10:00, up
    // to and including its own moment.
    const Date weekStart = Date::fromDateTime(
        scoreDate.toDateTime().toTimeZone(rules.familyCalendar()).addDays(-passageRewardDays));
    const qint64 earlier = database.fetchScalar<qint64>(
        QStringLiteral("SELECT COUNT(*) FROM typingAwards WHERE passage=? AND date>? AND date<=? AND id<>?"),
        {passage, weekStart, scoreDate, awardKey});
    const auto grant = [&](const QString &eventID, qint64 tickets) {
        return WalletLedger::grantLearningReward(eventID, WalletEvent::Kind::reading, tickets, scoreDate, now,
                                                 database);
    };
    // Grants add up by what the ledger call returns, not by what was asked, and that sum is stored
    // with the award.
    qint64 total = grant(WalletEventID::typingSegment(session.id, session.segmentIndex),
                         sectionTickets(score, earlier, values.segment));
    const bool eligible = score.eligible == true;
    // Accuracy plays no part here: an eligible section below the 0.9 share earns no segment
    // tickets but can still be paid for its questions and completion.
    if (eligible && earlier == 0) {
        for (qint64 question : paidQuestions(session))
            total += grant(WalletEventID::quiz(session.id, question), values.quiz);
        if (session.finishedAt && session.hasCompletionBonus.value_or(false))
            total += grant(WalletEventID::contentDone(session.workID, session.id), values.complete);
    }
    // Written even when the total is 0, so an eligible but inaccurate try still counts as earlier
    // practice. An ineligible one stores a null passage, which the count above can never match.
    database.execute(QStringLiteral("INSERT INTO typingAwards VALUES (?,?,?,?)"),
                     {awardKey, scoreDate, total, eligible ? std::optional<QString>(passage) : std::nullopt});
}

/// A stored row of `id` that the program did not write does not hold back the program's own
/// version: it is set aside in walletQuarantine.
void setAsideUnsealedSession(const QString &id, Database &database)
{
    const std::optional<Row> row =
        database.fetchOne(QStringLiteral("SELECT revision, data FROM readingSessions WHERE id=?"), {id});
    if (!row || ReadingSeals::vouchesForSession(id, row->integer(0), storedBytes(row->value(1)).value_or(QByteArray()),
                                                database))
        return;
    RecordSeal::setAside(RecordSeal::Store::readingSessions, id, row->value(1), Date::now(), database);
    // Removing the row lets the following upsert insert without a conflict, so the old row's
    // revision cannot outrank the new one.
    database.execute(QStringLiteral("DELETE FROM readingSessions WHERE id=?"), {id});
}

} // namespace

bool TrainingStore::upsertReadingSession(const ReadingSession &session, Database &database)
{
    const QString id = uuidText(session.id);
    setAsideUnsealedSession(id, database);
    const QByteArray data = Json::serialize(session.toJson());
    database.execute(readingSessionUpsert, {id, session.updatedAt.unixSeconds(), data, session.revision});
    // No changed row means the upsert's WHERE kept the stored version. The count is read before
    // sealing, so it still describes the upsert.
    if (database.changes() == 0)
        return false;
    // The seal is made over the same bytes that were stored; serialising the session again could
    // give different ones.
    ReadingSeals::sealSession(id, session.revision, data, database);
    return true;
}

bool TrainingStore::saveReadingSession(const ReadingSession &session)
{
    return write([&session](Database &database) {
        // A version that was not stored settles nothing: the stored one is later.
        if (!upsertReadingSession(session, database))
            return false;
        if (session.phase == ReadingPhase::result && !session.scores.isEmpty() && session.scores.constLast().date)
            settleReadingSection(session, database);
        return true;
    });
}

QList<ReadingSession> TrainingStore::readingSessions(Database &database)
{
    QList<ReadingSession> sessions;
    for (const Row &row : database.fetchAll(
             QStringLiteral("SELECT id, revision, data FROM readingSessions ORDER BY modified DESC, id"))) {
        const QByteArray data = storedBytes(row.value(2)).value_or(QByteArray());
        // A row the program did not write is left where it is: it is neither shown, resumed
        // nor carried on.
        if (!ReadingSeals::vouchesForSession(row.text(0), row.integer(1), data, database))
            continue;
        sessions.append(ReadingSession::fromJson(Json::parse(data)));
    }
    return sessions;
}

QList<ReadingSession> TrainingStore::readingSessions()
{
    return read([](Database &database) { return readingSessions(database); });
}

ReadingHistory TrainingStore::readingHistory()
{
    return read([](Database &database) { return readingHistory(database); });
}

// Rounds and completion times are filled from the same row in one pass, so their indexes match.
ReadingHistory TrainingStore::readingHistory(Database &database)
{
    ReadingHistory history;
    history.readingSessions = readingSessions(database);
    for (const Row &row : database.fetchAll(
             QStringLiteral("SELECT id,level,correct,attempts,eligible,completedAt FROM rounds ORDER BY rowid"))) {
        history.rounds.append({QUuid::fromString(row.text("id")), row.integer("level"), row.integer("correct"),
                               row.integer("attempts"), row.boolean("eligible")});
        history.completedAt.append(row.date("completedAt"));
    }
    return history;
}

std::optional<ReadingWork> TrainingStore::dailyRecommendation(const std::optional<ReadingWork> &pick,
                                                              const QList<ReadingWork> &available, Date date)
{
    return write([&](Database &database) -> std::optional<ReadingWork> {
        const QString day = WalletLedger::appliedRewardsAsStored(database).rules.familyDay(date);
        const std::optional<Row> stored =
            database.fetchOne(QStringLiteral("SELECT work FROM recommendation WHERE day=?"), {day});
        // A stored work that is no longer available falls through to the pick, which then replaces
        // the day's row. Without a pick the row stays and nothing is recommended.
        if (stored) {
            const QString workID = stored->text(0);
            for (const ReadingWork &work : available) {
                if (work.id == workID)
                    return work;
            }
        }
        if (!pick)
            return std::nullopt;
        database.execute(QStringLiteral("INSERT OR REPLACE INTO recommendation VALUES (?,?)"), {day, pick->id});
        return pick;
    });
}

} // namespace kivora
