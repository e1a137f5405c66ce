/*
 * Drives a TrainingStore through saved reading sessions and checks what it pays, lists, refuses
 * and remembers, then checks how typing history is cut into days. The session tests take a
 * finished session from scoredSession, adjust it where needed, save it through a fresh
 * ReadingStore and read the outcome back from the ledger events, the typingAwards table or the
 * session list. The fixture places a manual clock under the store, so the repeated-passage test
 * moves that clock together with the dates inside its sessions. The trend tests need no database:
 * they hand a ReadingHistory straight to TypingTrend::days.
 */
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Reading/ReadingSession.h"
#include "KivoraCore/Training/ReadingSeals.h"
#include "KivoraCore/Training/TypingTrend.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/KivoraCore/Reading/ReadingTestSupport.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QMap>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Mid-afternoon in Shanghai is 07:00 UTC, so this instant falls on 13 March in both zones; the
// tests that care about the day boundary name their own times.
const Date readingTime = shanghai("2024-03-13T15:00:00");
const ReadingWork twoQuestionPoem =
    work(QStringLiteral("poem-1"), ReadingKind::poem, {englishSegment(QStringLiteral("Rain, rain."), 2)});

/// A session of `work` at the result of its section `segment`, scored at `scored`.
ReadingSession scoredSession(const ReadingWork &scoredWork, Date scored, qint64 correct = 90, qint64 attempts = 100,
                             std::optional<bool> eligible = true, qint64 segment = 0)
{
    ReadingSession session = ReadingSession::create(scoredWork, false, 60);
    session.segmentIndex = segment;
    session.phase = ReadingPhase::result;
    session.updatedAt = scored;
    // One score is stored whatever `segment` is, so a session at a later section must have this
    // list replaced by one entry per section. The default of 90 correct in 100 still earns the
    // typing stars, while 89 in 100 does not.
    session.scores = {{eligible, scored, correct, attempts, 60, {0, 0}, QList<qint64>{0, 1}, 2}};
    session.finishedAt = scored;
    session.revision = 1;
    return session;
}

/// A training database of a family in Shanghai, with the clocks under the test's control.
class ReadingStore {
public:
    // The ledger is not named in the initializer list because it is built by default after the
    // clock is in force. The rules are set here, before a test can save anything, so that every
    // payment is settled under them.
    ReadingStore() : m_clock(readingTime.unixSeconds()), m_scope(m_clock) { m_ledger.setRules(shanghaiRules()); }

    TrainingStore &store() { return m_ledger.store(); }
    ManualClock &clock() { return m_clock; }
    qint64 count(const char *sql) { return m_ledger.count(QString::fromUtf8(sql)); }

    /// Tickets of every ledger event by id.
    QMap<QString, qint64> grants()
    {
        // Events are keyed by id, so a payment that was made twice under two ids shows up as an
        // extra entry, and comparing the whole map also catches events nobody expected.
        QMap<QString, qint64> result;
        for (const WalletEvent &event : m_ledger.events())
            result.insert(event.id, event.stars);
        return result;
    }

    std::optional<Row> awardRow(const ReadingSession &session)
    {
        // An award belongs to one section of one session, so its key is the session id, a colon
        // and the section index, for example "<uuid>:0". The result is empty when no award was
        // written, and callers that use it directly must have saved a settled session first.
        const QString id = uuidText(session.id) + u':' + QString::number(session.segmentIndex);
        return store().read([&id](Database &database) {
            return database.fetchOne(QStringLiteral("SELECT * FROM typingAwards WHERE id=?"), {id});
        });
    }

private:
    // The order of these members matters: the scope takes a reference point from the clock, and
    // the ledger is built last, inside the scope. Destruction runs the other way, so the ledger
    // goes before the clock it may read.
    ManualClock m_clock;
    ScopedClock m_scope;
    LedgerStore m_ledger;
};

} // namespace

class ReadingStoreTest : public QObject {
    Q_OBJECT

private slots:
    void finishedSectionPaysTypingQuestionsAndBonusOnce()
    {
        ReadingStore data;
        const ReadingSession session = scoredSession(twoQuestionPoem, readingTime);
        QVERIFY(data.store().saveReadingSession(session));
        const QString sessionID = uuidText(session.id);
        // The four payments add up to the award's 6 stars: 2 for typing, 1 for each of the two
        // questions and 2 for completing the work. Each id carries the session id, which ties the
        // payment to this session.
        const QMap<QString, qint64> expected{{"typing_seg:" + sessionID + ":0", 2},
                                             {"quiz:" + sessionID + ":0", 1},
                                             {"quiz:" + sessionID + ":1", 1},
                                             {"content_done:poem-1:" + sessionID, 2}};
        QCOMPARE(data.grants(), expected);
        const std::optional<Row> row = data.awardRow(session);
        QVERIFY(row);
        QCOMPARE(row->integer("stars"), 6);
        QCOMPARE(row->get<std::optional<QString>>("passage"), QStringLiteral("poem-1:0"));

        // The higher revision makes the store accept the second save, so the unchanged grants show
        // that settling happens once, not merely that the save was refused.
        ReadingSession again = session;
        again.revision = 2;
        QVERIFY(data.store().saveReadingSession(again));
        QCOMPARE(data.grants(), expected);
        QCOMPARE(data.count("SELECT count(*) FROM typingAwards"), 1);
    }

    void repeatedPassageWithinAWeekPaysLess()
    {
        // Each session has its own id, but all share the passage poem-1:0, and that is what the
        // repeat rule counts. With one practice in the preceding week the award drops from 6 to 1,
        // and with two it drops to 0. The clock advances add up to days 3, 4 and 10, matching the
        // scored dates.
        ReadingStore data;
        const ReadingSession first = scoredSession(twoQuestionPoem, readingTime);
        data.store().saveReadingSession(first);
        const ReadingSession second = scoredSession(twoQuestionPoem, readingTime.addingSeconds(3 * 86400));
        data.clock().advance(3 * 86400);
        data.store().saveReadingSession(second);
        QCOMPARE(data.awardRow(second)->integer("stars"), 1);
        const ReadingSession third = scoredSession(twoQuestionPoem, readingTime.addingSeconds(4 * 86400));
        data.clock().advance(86400);
        data.store().saveReadingSession(third);
        QCOMPARE(data.awardRow(third)->integer("stars"), 0);
        // A week and a day after the first, only the third practice lies within the week.
        const ReadingSession later = scoredSession(twoQuestionPoem, readingTime.addingSeconds(10 * 86400));
        // On day 10 the second practice, from day 3, is exactly seven days old and no longer
        // counts. Had it counted, two practices would lie in the week and the award would be 0
        // instead of 1.
        data.clock().advance(6 * 86400);
        data.store().saveReadingSession(later);
        QCOMPARE(data.awardRow(later)->integer("stars"), 1);
    }

    void inaccurateSectionStillPaysItsQuestions()
    {
        ReadingStore data;
        // At 89 in 100 the typing stars are lost, and the completion bonus is switched off, so
        // only the two questions remain: 0 + 1 + 1 = 2.
        ReadingSession session = scoredSession(twoQuestionPoem, readingTime, 89, 100);
        session.hasCompletionBonus = false;
        data.store().saveReadingSession(session);
        QCOMPARE(data.awardRow(session)->integer("stars"), 2);
    }

    void ineligibleSectionPaysNothingAndDoesNotCount()
    {
        ReadingStore data;
        const ReadingSession pasted = scoredSession(twoQuestionPoem, readingTime, 100, 100, false);
        data.store().saveReadingSession(pasted);
        QCOMPARE(data.awardRow(pasted)->integer("stars"), 0);
        // The award row is still written, but without a passage. That empty passage keeps the
        // section out of the repeat count, which is why the honest session a minute later earns
        // the full 6 and not 1.
        QCOMPARE(data.awardRow(pasted)->get<std::optional<QString>>("passage"), std::nullopt);
        // The map gives 0 for an id it does not hold, so this accepts a missing event as well as
        // one of zero stars.
        QCOMPARE(data.grants().value("typing_seg:" + uuidText(pasted.id) + ":0"), 0);
        const ReadingSession honest = scoredSession(twoQuestionPoem, readingTime.addingSeconds(60));
        data.store().saveReadingSession(honest);
        QCOMPARE(data.awardRow(honest)->integer("stars"), 6);
    }

    void questionNumbersRunThroughTheSession()
    {
        ReadingStore data;
        const ReadingWork longPoem = work(QStringLiteral("long"), ReadingKind::proverb,
                                          QList<ReadingSegment>(3, englishSegment(QStringLiteral("a"), 2)));
        ReadingSession session = scoredSession(longPoem, readingTime, 90, 100, true, 2);
        const ReadingScore last = {true, readingTime, 90, 100, 60, {0, 0, 0}, std::nullopt, 3};
        // Question numbers continue from the answers of earlier sections: the first has 4 and the
        // second 5, so the last section's three questions become 9, 10 and 11. The differing
        // counts would expose numbering by section index times a fixed size.
        session.scores = {{true, Date(1), 1, 1, 1, {0, 0, 0, 0}, std::nullopt, 0},
                          {true, Date(2), 1, 1, 1, {0, 0, 0, 0, 0}, std::nullopt, 0}, last};
        data.store().saveReadingSession(session);
        const QString sessionID = uuidText(session.id);
        const QMap<QString, qint64> grants = data.grants();
        for (const char *number : {"9", "10", "11"})
            QVERIFY2(grants.contains("quiz:" + sessionID + ":" + number), number);
        QCOMPARE(grants.size(), 4); // the section and three questions; proverbs earn no bonus
    }

    /// Saves are ordered by the session's revision: a stale copy never replaces a later one,
    /// even when the wall clock says it is newer, and a copy that was not stored pays nothing.
    void staleCopyIsNeitherStoredNorSettled()
    {
        ReadingStore data;
        // Stored as an unfinished session, this copy earns nothing itself, so any award or grant
        // found later could only come from the stale copy.
        ReadingSession typing = scoredSession(twoQuestionPoem, readingTime);
        typing.phase = ReadingPhase::typing;
        typing.scores.clear();
        typing.finishedAt.reset();
        typing.revision = 5;
        QVERIFY(data.store().saveReadingSession(typing));

        // This copy looks finished and is ten minutes newer by its date, yet revision 4 is below
        // the stored 5. The shared id makes both copies compete for the same row.
        ReadingSession stale = scoredSession(twoQuestionPoem, readingTime.addingSeconds(600));
        stale.id = typing.id;
        stale.revision = 4;
        QVERIFY(!data.store().saveReadingSession(stale));
        QCOMPARE(data.store().readingSessions(), QList<ReadingSession>{typing});
        QCOMPARE(data.count("SELECT count(*) FROM typingAwards"), 0);
        QVERIFY(data.grants().isEmpty());

        // After the clock was set back, the next version still replaces the stored one.
        ReadingSession next = typing;
        next.revision = 6;
        next.position = 3;
        next.updatedAt = readingTime.addingSeconds(-3600);
        QVERIFY(data.store().saveReadingSession(next));
        QCOMPARE(data.store().readingSessions(), QList<ReadingSession>{next});
    }

    void sameRevisionFallsBackToTheClock()
    {
        ReadingStore data;
        ReadingSession stored = scoredSession(twoQuestionPoem, readingTime);
        stored.phase = ReadingPhase::typing;
        stored.scores.clear();
        data.store().saveReadingSession(stored);
        // With equal revisions the date decides: one second earlier is refused, while an equal
        // date is accepted. The differing positions show which copy was kept.
        ReadingSession older = stored;
        older.updatedAt = readingTime.addingSeconds(-1);
        older.position = 7;
        QVERIFY(!data.store().saveReadingSession(older));
        ReadingSession same = stored;
        same.position = 8;
        QVERIFY(data.store().saveReadingSession(same));
        QCOMPARE(data.store().readingSessions().first().position, 8);
    }

    void sessionsAreListedNewestFirstTiesById()
    {
        ReadingStore data;
        // The copies are taken before the ids are changed, so `a` and `b` share the same date and
        // only their ids can order them: ...0A comes before ...0B. The third is one second newer
        // and leads whatever its random id is.
        ReadingSession a = scoredSession(twoQuestionPoem, readingTime);
        ReadingSession b = a;
        ReadingSession c = a;
        a.id = QUuid(QStringLiteral("{00000000-0000-0000-0000-00000000000B}"));
        b.id = QUuid(QStringLiteral("{00000000-0000-0000-0000-00000000000A}"));
        c.id = QUuid::createUuid();
        c.updatedAt = readingTime.addingSeconds(1);
        for (ReadingSession *session : {&a, &b, &c}) {
            session->phase = ReadingPhase::introduction;
            data.store().saveReadingSession(*session);
        }
        QCOMPARE(data.store().readingSessions(), (QList<ReadingSession>{c, b, a}));
    }

    void undecodableRowFailsTheWholeList()
    {
        ReadingStore data;
        data.store().saveReadingSession(scoredSession(twoQuestionPoem, readingTime));
        // A row the store did not write is left out; one it sealed that does not decode fails.
        data.store().write([](Database &database) {
            database.execute(QStringLiteral("INSERT INTO readingSessions (id,modified,data) VALUES ('X',1,?)"),
                             {QByteArray(R"({"id":"nope"})")});
        });
        QCOMPARE(data.store().readingSessions().size(), 1);
        data.store().write([](Database &database) {
            // The seal covers the same bytes the row holds. From then on the row counts as the
            // store's own, so its failure to decode is raised instead of the row being passed
            // over.
            ReadingSeals::sealSession(QStringLiteral("X"), 0, QByteArray(R"({"id":"nope"})"), database);
        });
        QVERIFY_THROWS_EXCEPTION(std::exception, data.store().readingSessions());
    }

    void recommendationStaysForTheFamilyDay()
    {
        ReadingStore data;
        const ReadingWork first = proverb(QStringLiteral("first"));
        const ReadingWork second = proverb(QStringLiteral("second"));
        // With no pick and nothing stored for the day the answer is empty, and no row is written,
        // so a later call that day can still set the recommendation.
        QCOMPARE(data.store().dailyRecommendation(std::nullopt, {first, second}, readingTime), std::nullopt);
        QCOMPARE(data.count("SELECT count(*) FROM recommendation"), 0);
        QCOMPARE(data.store().dailyRecommendation(first, {first, second}, readingTime), first);
        QCOMPARE(data.store().dailyRecommendation(second, {first, second}, readingTime.addingSeconds(3600)), first);
        // The stored work left the offer (a new grade): the pick replaces it.
        QCOMPARE(data.store().dailyRecommendation(second, {second}, readingTime), second);
        // The next family day begins at Shanghai's midnight.
        QCOMPARE(data.store().dailyRecommendation(first, {first, second}, shanghai("2024-03-14T00:01:00")), first);
        // One row is kept per family day. The replacement on the 13th overwrote that day's row,
        // and 00:01 on the 14th, still 16:01 UTC on the 13th, opened the second.
        QCOMPARE(data.count("SELECT count(*) FROM recommendation"), 2);
    }

    void typingTrendCutsFamilyDays()
    {
        const QTimeZone family("Asia/Shanghai");
        ReadingHistory history;
        // Rounds and completion times are parallel lists: entry n of one belongs to entry n of the
        // other, so both must grow together.
        history.rounds = {{QUuid::createUuid(), 1, 100, 110, false}, {QUuid::createUuid(), 1, 50, 60, true}};
        history.completedAt = {shanghai("2024-03-13T23:50:00"), shanghai("2024-03-14T00:10:00")};
        ReadingSession session = scoredSession(twoQuestionPoem, shanghai("2024-03-14T09:00:00"), 30, 40);
        // Without a date of its own, the score has to be placed by the session's times, which are
        // both 09:00 on the 14th.
        session.scores[0].date.reset();
        history.readingSessions = {session};
        const QList<TypingDay> days = TypingTrend::days(history, family);
        QCOMPARE(days.size(), 2);
        QCOMPARE(days[0], (TypingDay{shanghai("2024-03-13T00:00:00"), 100, 110, 180}));
        // The 14th joins the second round with the reading score: 50 + 30 correct, 60 + 40
        // attempts, and 180 + 60 seconds.
        QCOMPARE(days[1], (TypingDay{shanghai("2024-03-14T00:00:00"), 80, 100, 240}));
        // In UTC both rounds fall on the 13th.
        QCOMPARE(TypingTrend::days(history, QTimeZone::utc()).first().correct, 150);
        QVERIFY(TypingTrend::days({}, family).isEmpty());
    }

    void typingTrendKeepsThirtyDays()
    {
        ReadingHistory history;
        // One round on each of 31 consecutive days is one more than is kept, so the oldest day, 13
        // March, drops out and the list begins on the 14th.
        for (int day = 0; day < 31; ++day) {
            history.rounds.append({QUuid::createUuid(), 1, 10, 10, true});
            history.completedAt.append(readingTime.addingSeconds(86400.0 * day));
        }
        const QList<TypingDay> days = TypingTrend::days(history, QTimeZone("Asia/Shanghai"));
        QCOMPARE(days.size(), 30);
        QCOMPARE(days.first().day, shanghai("2024-03-14T00:00:00"));
    }
};

KIVORA_REGISTER_TEST(ReadingStoreTest)
#include "ReadingStoreTest.moc"
