/*
 * Checks how a study history is summed up into a brief of stars, active days, watched time,
 * learning time and finished works. Most tests fill a StudyHistory by hand with the small builders
 * below and pass it through briefOf, which fixes the moment and the Shanghai rules so that results
 * do not depend on the real clock. The last test saves a reading session in a store and reads the
 * brief back through the parent's report.
 */
#include "KivoraCore/Reading/ReadingCatalog.h"
#include "KivoraCore/Training/StudyBrief.h"
#include "KivoraCore/Training/StudyHistory.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/KivoraCore/Reading/ReadingTestSupport.h"
#include "tests/KivoraCore/Wallet/LedgerTestSupport.h"
#include "tests/support/TestRegistry.h"

using namespace kivora;
using namespace kivora::testing;

namespace {

/// Wednesday 13 March 2024, 15:00 in Shanghai; the period starts Thursday the 7th at midnight.
const Date briefTime = shanghai("2024-03-13T15:00:00");
const Date periodStart = shanghai("2024-03-07T00:00:00");

// The random id keeps entries apart, so a test may add several of one kind on one day. Date and
// day are given separately and may disagree, which kindsAndDays relies on.
WalletEvent entry(WalletEvent::Kind kind, Date date, const QString &day, qint64 stars, qint64 seconds = 0)
{
    return ledgerEvent(QUuid::createUuid().toString(), kind, stars, date, day, seconds);
}

// Each score is 1 correct of 1 attempt, so only its date and seconds matter to a test. finishedAt
// is not set here; a test that needs a finished work sets it.
ReadingSession sessionWithScores(const QString &workID, Date updated, const QList<std::pair<std::optional<Date>, double>> &scores)
{
    ReadingSession session = ReadingSession::create(proverb(workID), false, 60);
    session.updatedAt = updated;
    for (const auto &[date, seconds] : scores)
        session.scores.append({true, date, 1, 1, seconds, {}, std::nullopt, 0});
    return session;
}

StudyBrief briefOf(const StudyHistory &history, const QList<ReadingWork> &catalogue = {})
{
    return StudyBrief::build(history, shanghaiRules(), briefTime, catalogue);
}

} // namespace

class StudyBriefTest : public QObject {
    Q_OBJECT

private slots:
    void periodIncludesBothEnds()
    {
        StudyHistory history;
        // The first two entries lie exactly on the start and the end and count, 2 + 3 = 5 stars.
        // The third is one millisecond too early, so its 5 stars and its day stay out.
        history.ledger = QList<WalletEvent>{entry(WalletEvent::Kind::typing, periodStart, "2024-03-07", 2),
                                            entry(WalletEvent::Kind::reading, briefTime, "2024-03-13", 3),
                                            entry(WalletEvent::Kind::lesson, periodStart.addingSeconds(-0.001), "2024-03-06", 5)};
        const StudyBrief brief = briefOf(history);
        QCOMPARE(brief.start, periodStart);
        QCOMPARE(brief.end, briefTime);
        QCOMPARE(brief.learningStars, 5);
        QCOMPARE(brief.activeDays, 2);
    }

    void kindsAndDays()
    {
        StudyHistory history;
        const Date monday = shanghai("2024-03-11T10:00:00");
        // Vocabulary and paper stars count, 1 + 4 = 5. The bonus and review entries add neither
        // their 7 stars nor their days, the 10th and the 9th, so one active day remains. Watching
        // is booked with negative stars and seconds; the brief gives it as 600 positive seconds
        // and takes nothing off the learning stars.
        history.ledger = QList<WalletEvent>{entry(WalletEvent::Kind::vocabulary, monday, "2024-03-11", 1),
                                            entry(WalletEvent::Kind::historicalPaper, monday, "2024-03-11", 4),
                                            entry(WalletEvent::Kind::historicalBonus, monday, "2024-03-10", 7),
                                            entry(WalletEvent::Kind::historicalReview, monday, "2024-03-09", 7),
                                            entry(WalletEvent::Kind::watch, monday, "2024-03-11", -10, -600)};
        // Stage 1 is a word learned and stage 2 a word reviewed. An answer without a stage is
        // neither, yet its time counts: 20 + 30 + 5 = 55.
        history.vocabulary = {{monday, "2024-03-11", 1, 20}, {monday, "2024-03-11", 2, 30}, {monday, "2024-03-11", std::nullopt, 5}};
        const StudyBrief brief = briefOf(history);
        QCOMPARE(brief.learningStars, 5);
        QCOMPARE(brief.activeDays, 1);
        QCOMPARE(brief.watched, 600);
        QCOMPARE(brief.vocabularyLearned, 1);
        QCOMPARE(brief.vocabularyReviewed, 1);
        QCOMPARE(brief.learningSeconds, 55);
    }

    void withoutLedgerOnlyVocabularyCountsDays()
    {
        StudyHistory history;
        history.vocabulary = {{briefTime, "2024-03-13", 1, 10}};
        const StudyBrief brief = briefOf(history);
        QCOMPARE(brief.learningStars, 0);
        QCOMPARE(brief.watched, 0);
        QCOMPARE(brief.activeDays, 1);
        QCOMPARE(brief.todaySeconds, 10);
    }

    void learningTimeOfRoundsReadingAndPasses()
    {
        StudyHistory history;
        const Date yesterday = shanghai("2024-03-12T09:00:00");
        const Date thisMorning = shanghai("2024-03-13T09:00:00");
        // Each round is worth 180 seconds here, whatever its attempts or eligibility. Rounds and
        // completedAt pair up by position, so one round falls on yesterday and one on today.
        history.reading.rounds = {{QUuid::createUuid(), 1, 10, 100, false}, {QUuid::createUuid(), 1, 10, 10, true}};
        history.reading.completedAt = {yesterday, thisMorning};
        history.reading.readingSessions = {
            sessionWithScores("a", thisMorning, {{yesterday, 90.6}, {std::nullopt, 30.7}}),
            // Last updated before the period: nothing counts, not even a score dated inside it.
            sessionWithScores("b", periodStart.addingSeconds(-1), {{yesterday, 500}})};
        history.passes = {{thisMorning, 40}, {yesterday, std::nullopt}};
        const StudyBrief brief = briefOf(history);
        // Reading time is added up before the fraction is dropped: 90.6 + 30.7 = 121.3 gives 121,
        // where 90 + 30 would give 120.
        QCOMPARE(brief.learningSeconds, 360 + 121 + 40);
        // One round, the 40-second pass and the undated score, which counts on the day its session
        // was updated. The pass without a time adds nothing.
        QCOMPARE(brief.todaySeconds, 180 + 30 + 40);
    }

    void finishedWorksInCatalogueOrder()
    {
        StudyHistory history;
        const Date monday = shanghai("2024-03-11T10:00:00");
        ReadingSession first = sessionWithScores("second", monday, {});
        first.finishedAt = monday;
        ReadingSession again = first;
        again.id = QUuid::createUuid();
        ReadingSession other = sessionWithScores("first", monday, {});
        other.finishedAt = monday;
        ReadingSession unknown = sessionWithScores("gone", monday, {});
        unknown.finishedAt = monday;
        ReadingSession unfinished = sessionWithScores("third", monday, {});
        // Five sessions give two titles: the repeated work is listed once, the work outside the
        // catalogue and the unfinished one are dropped, and the catalogue's order replaces the
        // order of the sessions.
        history.reading.readingSessions = {first, again, other, unknown, unfinished};
        const StudyBrief brief =
            briefOf(history, {proverb("first"), proverb("second"), proverb("third")});
        QCOMPARE(brief.works, (QStringList{"Title first", "Title second"}));
    }

    /// The parent's report over a real store: reading tickets, time and the finished work
    /// of the shipped catalogue.
    void reportShowsReading()
    {
        ManualClock clock(briefTime.unixSeconds());
        ScopedClock scope(clock);
        LedgerStore ledger;
        ledger.setRules(shanghaiRules());
        const QList<ReadingWork> &catalogue = ReadingCatalog::works();
        const ReadingWork &shipped = catalogue.first();
        ReadingSession session = ReadingSession::create(shipped, false, 60);
        session.segmentIndex = shipped.segments.size() - 1;
        session.phase = ReadingPhase::result;
        session.updatedAt = briefTime;
        session.finishedAt = briefTime;
        session.scores = {{true, briefTime, 20, 20, 45.5, {0}, QList<qint64>{0}, 1}};
        ledger.store().saveReadingSession(session);

        // Asked for a minute after the session, so the session lies inside the period and on the
        // same day.
        const ParentStudyReport report = ledger.store().parentStudyReport(briefTime.addingSeconds(60)).result();
        QCOMPARE(report.brief.works, QStringList{shipped.title});
        QVERIFY(report.brief.learningStars > 0);
        QCOMPARE(report.brief.learningSeconds, 45);
        QCOMPARE(report.brief.activeDays, 1);
        QCOMPARE(report.trend.size(), 1);
        QCOMPARE(report.trend.first().correct, 20);
        QCOMPARE(report.timeZone, QTimeZone("Asia/Shanghai"));
    }
};

KIVORA_REGISTER_TEST(StudyBriefTest)
#include "StudyBriefTest.moc"
