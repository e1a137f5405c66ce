#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Training/ReadingSeals.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Typing/Lesson.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletLedger.h"

#include <algorithm>

namespace kivora {

namespace {

/// The streak counts no higher than the number that clears a lesson.
constexpr int clearingStreak = ProgressSnapshot::clearingStreak;
/// Share of correct keystrokes at which an eligible round earns tickets.
constexpr double awardAccuracy = 0.9;

const QString levelUpsert = QStringLiteral("INSERT INTO levels VALUES (?,?,?) ON CONFLICT(level) DO UPDATE SET\n"
                                           "streak=excluded.streak, cleared=MAX(cleared, excluded.cleared)");

qsizetype lessonCount()
{
    return Lesson::all().size();
}

void requireValidRound(const RoundResult &round)
{
    if (round.level < 1 || round.level > lessonCount() || round.correct < 0 || round.correct > round.attempts)
        throw PairingFailure(QStringLiteral("训练记录无效。"));
}

/// The tickets a round asks the wallet for: the round value at 90 % accuracy, plus the
/// speed value when the round also reached its lesson's target speed. Earning tickets
/// needs less than passing does.
qint64 requestedTickets(const RoundResult &round, const LearningRewards &values)
{
    if (round.attempts < 1 || !round.eligible || round.accuracy() < awardAccuracy)
        return 0;
    const int targetSpeed = Lesson::all()[qsizetype(round.level - 1)].targetSpeed;
    return round.speed() >= targetSpeed ? values.round + values.speed : values.round;
}

int storedStreak(qint64 level, Database &database)
{
    const std::optional<Row> row =
        database.fetchOne(QStringLiteral("SELECT streak FROM levels WHERE level=?"), {level});
    return row ? row->get<int>(0) : 0;
}

// GCC 12 at -O3 warns that copying these integer arguments into the statement's vector may
// read an uninitialised text or blob: std::variant's copy visits every alternative, and GCC
// does not prove the text and blob branches unreachable for values it saw made as integers.
// A false positive of the compiler, silenced for this function only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
void advanceStreak(const RoundResult &round, Database &database)
{
    const int streak = round.passed() ? std::min(storedStreak(round.level, database) + 1, clearingStreak) : 0;
    database.execute(levelUpsert, {round.level, streak, streak == clearingStreak});
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace

void TrainingStore::save(const RoundResult &round)
{
    m_queue->write([&round](Database &database) {
        const Date now = Date::now();
        checkClockBeforeAward(now, database);
        recordRound(round, now, database);
    });
}

void TrainingStore::recordRound(const RoundResult &round, Date completedAt, Database &database)
{
    requireValidRound(round);
    const QString id = uuidText(round.id);
    database.execute(QStringLiteral("INSERT OR IGNORE INTO rounds (id,level,correct,attempts,eligible,passed,"
                                    "completedAt) VALUES (?,?,?,?,?,?,?)"),
                     {id, round.level, round.correct, round.attempts, round.eligible, round.passed(), completedAt});
    // A round already stored was awarded and counted when it was first stored.
    if (database.changes() == 0)
        return;
    // The award itself checks the rules; a damaged rule state grants nothing.
    const LearningRewards values = WalletLedger::appliedRewardsAsStored(database).rules.effectiveLearningValues();
    const qint64 granted =
        WalletLedger::grantLearningReward(WalletEventID::typingRound(round.id), WalletEvent::Kind::typing,
                                          requestedTickets(round, values), completedAt, std::nullopt, database);
    database.execute(QStringLiteral("INSERT OR IGNORE INTO typingAwards VALUES (?,?,?,NULL)"),
                     {id, completedAt, granted});
    advanceStreak(round, database);
}

ProgressSnapshot TrainingStore::load()
{
    return m_queue->read([](Database &database) {
        ProgressSnapshot snapshot;
        snapshot.readingOverride = ReadingSeals::isReadingOpen(database);
        snapshot.taught = database.fetchScalar<bool>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM tutorial)"));
        for (const Row &row : database.fetchAll(QStringLiteral("SELECT * FROM levels"))) {
            const int level = row.get<int>("level");
            snapshot.streaks.insert(level, row.get<int>("streak"));
            // A cleared lesson opens the next one; clearing the last keeps the last open.
            if (row.boolean("cleared"))
                snapshot.unlocked = std::max(snapshot.unlocked, std::min(level + 1, int(lessonCount())));
        }
        return snapshot;
    });
}

void TrainingStore::finishTutorial()
{
    m_queue->write(
        [](Database &database) { database.execute(QStringLiteral("INSERT OR IGNORE INTO tutorial VALUES (1)")); });
}

void TrainingStore::unlockReading()
{
    m_queue->write([](Database &database) { ReadingSeals::openReading(database); });
}

QList<TypingAward> TrainingStore::awards()
{
    return read([](Database &database) { return typingAwards(database); });
}

QList<TypingAward> TrainingStore::typingAwards(Database &database)
{
    QList<TypingAward> awards;
    for (const Row &row : database.fetchAll(QStringLiteral("SELECT * FROM typingAwards ORDER BY date,id"))) {
        awards.append({row.text("id"), row.date("date"), row.integer("stars"),
                       row.get<std::optional<QString>>("passage")});
    }
    return awards;
}

} // namespace kivora
