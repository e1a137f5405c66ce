/*
 * Checks how ReadingPace turns typing history into a target length, and how it fills a practice
 * group up to that target. The target is twice the upper median of the five newest usable speeds,
 * held between 30 and 300, with a fixed start value for each input mode when there is no usable
 * speed. Histories are built by hand, so each expected target can be worked out from the speeds in
 * the test.
 */
#include "KivoraCore/Reading/ReadingPace.h"
#include "tests/KivoraCore/Reading/ReadingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

using Speeds = QList<double>;

namespace {

/// A letter-mode (or input-method) session with one score per speed, a minute apart from
/// `first`, each score typed in 60 s.
ReadingSession sessionOfSpeeds(const Speeds &speeds, bool inputMethod = false, double first = 1000)
{
    ReadingSession session = ReadingSession::create(proverb(QStringLiteral("p")), false, 60);
    session.inputMethod = inputMethod;
    // Both counts hold the speed and the time is 60 s, so the value is also the rate per minute.
    // The cast drops fractions, so only whole speeds come through unchanged. Later entries get
    // later dates, which makes the end of the list the newest.
    for (qsizetype i = 0; i < speeds.size(); ++i)
        session.scores.append({true, Date(first + 60 * double(i)), qint64(speeds[i]), qint64(speeds[i]), 60, {}, std::nullopt, 0});
    return session;
}

ReadingWork proverbOfLength(const QString &id, int length)
{
    // One letter repeated, so the length of the text is exactly the number the group sums are
    // worked out with.
    return proverb(id, QString(length, u'a'));
}

QStringList ids(const QList<ReadingWork> &works)
{
    // The order is kept, so a comparison of ids also checks the order of the group.
    QStringList result;
    for (const ReadingWork &work : works)
        result.append(work.id);
    return result;
}

} // namespace

class ReadingPaceTest : public QObject {
    Q_OBJECT

private slots:
    void target_data()
    {
        QTest::addColumn<Speeds>("speeds");
        QTest::addColumn<bool>("inputMethod");
        // QTest checks column types at run time, so the rows must pass qint64 values here; a plain
        // int literal would not match.
        QTest::addColumn<qint64>("target");
        QTest::newRow("no history, letters") << Speeds{} << false << qint64(60);
        QTest::newRow("no history, input method") << Speeds{} << true << qint64(40);
        QTest::newRow("25 a minute") << Speeds{25} << false << qint64(50);
        // Twice 12 is 24, which is raised to the lower bound of 30. In the next row twice 200 is
        // 400, cut to 300.
        QTest::newRow("12 a minute is raised") << Speeds{12} << false << qint64(30);
        QTest::newRow("200 a minute is lowered") << Speeds{200} << false << qint64(300);
        // Sorted, the speeds are 10, 20, 30, 40. The upper of the two middle values is 30, which
        // gives 60; the lower would give 40.
        QTest::newRow("upper median of four") << Speeds{40, 10, 30, 20} << false << qint64(60);
        // The six older speeds of 90 outnumber the rest, so a median over all eleven would be 90
        // and the target 180.
        QTest::newRow("only the five newest count") << Speeds{90, 90, 90, 90, 90, 90, 20, 20, 20, 20, 20} << false << qint64(40);
    }

    void target()
    {
        QFETCH(Speeds, speeds);
        QFETCH(bool, inputMethod);
        ReadingHistory history;
        // Without speeds the history has no session at all, rather than a session with no scores.
        if (!speeds.isEmpty())
            history.readingSessions = {sessionOfSpeeds(speeds, inputMethod)};
        QTEST(ReadingPace::fromHistory(history, inputMethod).target, "target");
    }

    void halfRoundsAwayFromZero()
    {
        ReadingHistory history;
        ReadingSession session = sessionOfSpeeds({});
        // Doubled, 22.25 is 44.5. Rounding half to even would give 44, so 45 pins the direction.
        session.scores = {{true, Date(1), 89, 89, 240, {}, std::nullopt, 0}}; // 22.25 a minute
        history.readingSessions = {session};
        QCOMPARE(ReadingPace::fromHistory(history, false).target, 45);
    }

    void samplesOfTheOtherModeOrIneligibleDoNotCount()
    {
        ReadingHistory history;
        ReadingSession other = sessionOfSpeeds({100}, true);
        ReadingSession ineligible = sessionOfSpeeds({100});
        ineligible.scores[0].eligible = false;
        ReadingSession idle = sessionOfSpeeds({100});
        idle.scores[0].seconds = 0;
        ReadingSession undated = sessionOfSpeeds({50});
        undated.scores[0].eligible.reset(); // absent counts as eligible
        undated.scores[0].date.reset();
        undated.updatedAt = Date(5000);
        // If one of the speeds of 100 slipped into letter mode, the upper median of 50 and 100
        // would be 100 and the target 200. The undated score still counts, in a session that has
        // its own updatedAt.
        history.readingSessions = {other, ineligible, idle, undated};
        QCOMPARE(ReadingPace::fromHistory(history, false).target, 100);
        QCOMPARE(ReadingPace::fromHistory(history, true).target, 200);
    }

    void typingRoundsCountInLetterModeOnly()
    {
        ReadingHistory history;
        history.rounds = {{QUuid::createUuid(), 1, 150, 150, true}, {QUuid::createUuid(), 1, 600, 600, false},
                          {QUuid::createUuid(), 1, 900, 900, true}};
        history.completedAt = {Date(10), Date(20)}; // the third round has no completion time
        QCOMPARE(ReadingPace::fromHistory(history, false).target, 100);
        // The rounds give nothing to input-method mode, so it falls back to its start value of 40.
        QCOMPARE(ReadingPace::fromHistory(history, true).target, 40);
    }

    void practiceGroup()
    {
        const ReadingPace pace{60};
        const QList<ReadingWork> candidates = {proverbOfLength("c30", 30), proverbOfLength("c50", 50),
                                               proverbOfLength("c15", 15),
                                               work("poem", ReadingKind::poem, {englishSegment("aaaa")}),
                                               work("two", ReadingKind::proverb, {englishSegment("a"), englishSegment("b")})};
        // The chosen work comes first with 20 letters. Adding 30 makes 50, still short of 60;
        // another 50 would make 100 and is passed over; 15 makes 65 and is taken. So a total may
        // go slightly past the target, and a candidate that does not fit does not end the search.
        QCOMPARE(ids(pace.practiceGroup(proverbOfLength("chosen", 20), candidates, false)),
                 (QStringList{"chosen", "c30", "c15"}));
        // A work of more than one section is practised alone, however short it is.
        const ReadingWork twoSections = work("two", ReadingKind::proverb, {englishSegment("a"), englishSegment("b")});
        QCOMPARE(ids(pace.practiceGroup(twoSections, candidates, false)), QStringList{"two"});
    }

    void groupNeverPassesThreeHundred()
    {
        const ReadingPace pace{250};
        // 200 letters are short of the target of 250, but 200 + 120 = 320 would pass the limit, so
        // nothing is added.
        QCOMPARE(ids(pace.practiceGroup(proverbOfLength("chosen", 200), {proverbOfLength("c120", 120)}, false)),
                 QStringList{"chosen"});
    }
};

KIVORA_REGISTER_TEST(ReadingPaceTest)
#include "ReadingPaceTest.moc"
