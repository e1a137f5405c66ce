/*
 * Checks which work ReadingCatalog::dailyWork offers on a given day, from a list of candidates and
 * the reader's stored sessions. The helpers build candidates and sessions whose dates hang on a
 * Julian day number, and the tests compare the id of the pick. The day number modulo the count of
 * kinds gives the kind, and the quotient modulo that kind's works gives the work. A story already
 * under way goes before this rotation, and works finished on an earlier day leave it.
 */
#include "KivoraCore/Reading/ReadingCatalog.h"
#include "tests/KivoraCore/Reading/ReadingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Passed to dailyWork as the zone that decides where a day begins. It matches the zone of
// noonOfJulianDay, so the picks do not depend on the time zone of the machine.
const QTimeZone utcZone = QTimeZone::utc();

/// Noon UTC of the day whose Julian day number is `julianDay`.
Date noonOfJulianDay(qint64 julianDay)
{
    // Noon leaves room on both sides of midnight: an hour earlier is still the same day, while
    // 86400 seconds earlier is noon of the day before.
    return Date::fromDateTime(QDateTime(QDate::fromJulianDay(julianDay), QTime(12, 0), QTimeZone::utc()));
}

ReadingWork fable(const QString &id)
{
    // Three segments leave a fresh session on the first one, with more to read, and make index 5
    // clearly out of range.
    return work(id, ReadingKind::story, QList<ReadingSegment>(3, englishSegment(QStringLiteral("a"))));
}

ReadingWork ofKind(const QString &id, ReadingKind kind)
{
    return work(id, kind, {englishSegment(QStringLiteral("a"))});
}

ReadingSession sessionOf(const ReadingWork &work, Date updated, std::optional<Date> finished = std::nullopt)
{
    // The session stays as create leaves it, at the first segment. The tests vary only updatedAt,
    // which ranks started stories, and finishedAt, which can take a work out of the rotation.
    ReadingSession session = ReadingSession::create(work, false, 60);
    session.updatedAt = updated;
    session.finishedAt = finished;
    return session;
}

QString pickedID(const std::optional<ReadingWork> &work)
{
    // An absent pick becomes an empty string, so the comparison fails with a readable id and the
    // empty optional is not dereferenced.
    return work ? work->id : QString();
}

} // namespace

class ReadingDailyWorkTest : public QObject {
    Q_OBJECT

private slots:
    void noCandidatesNoWork() { QCOMPARE(ReadingCatalog::dailyWork({}, {}, noonOfJulianDay(10), utcZone), std::nullopt); }

    void rotationThroughKindsAndWorks()
    {
        // Three kinds on offer; day 10 gives the kind at 10 mod 3 = 1 and its work at (10 div 3) mod 4 = 3.
        const QList<ReadingWork> candidates = {
            ofKind("g", ReadingKind::grammar), ofKind("p0", ReadingKind::proverb), ofKind("p1", ReadingKind::proverb),
            ofKind("p2", ReadingKind::proverb), ofKind("p3", ReadingKind::proverb), ofKind("i", ReadingKind::idiom)};
        QCOMPARE(pickedID(ReadingCatalog::dailyWork(candidates, {}, noonOfJulianDay(10), utcZone)), QStringLiteral("p3"));
        // Day 11 gives kind 11 mod 3 = 2, the idiom. That kind has one work, so (11 div 3) mod 1 =
        // 0 picks it.
        QCOMPARE(pickedID(ReadingCatalog::dailyWork(candidates, {}, noonOfJulianDay(11), utcZone)), QStringLiteral("i"));
    }

    void startedFableComesFirst()
    {
        const QList<ReadingWork> candidates = {ofKind("g", ReadingKind::grammar), fable("f1"), fable("f2"),
                                               ofKind("poem", ReadingKind::poem)};
        // 2460000 mod 3 = 0, so the rotation alone would land on grammar. Getting f2 shows that
        // the started story overrides it.
        const Date today = noonOfJulianDay(2460000);
        const QList<ReadingSession> sessions = {sessionOf(candidates[1], today.addingSeconds(-86400)),
                                                sessionOf(candidates[2], today.addingSeconds(-60)),
                                                sessionOf(candidates[3], today)};
        QCOMPARE(pickedID(ReadingCatalog::dailyWork(candidates, sessions, today, utcZone)), QStringLiteral("f2"));
    }

    void fableThatNoLongerFitsIsIgnored()
    {
        const ReadingWork started = fable("f1");
        ReadingSession session = sessionOf(started, Date(1));
        // The story has three segments, so index 5 points past its end and the session cannot be
        // resumed.
        session.segmentIndex = 5;
        const QList<ReadingWork> candidates = {ofKind("g", ReadingKind::grammar), started};
        // Julian day 2 with two kinds: kind 0 (grammar).
        QCOMPARE(pickedID(ReadingCatalog::dailyWork(candidates, {session}, noonOfJulianDay(2), utcZone)), QStringLiteral("g"));
    }

    void worksFinishedBeforeTodayAreSkipped()
    {
        const QList<ReadingWork> candidates = {ofKind("g0", ReadingKind::grammar), ofKind("g1", ReadingKind::grammar)};
        const Date now = noonOfJulianDay(2); // one kind; work (2 div 1) mod 2 = 0
        QCOMPARE(pickedID(ReadingCatalog::dailyWork(candidates, {}, now, utcZone)), QStringLiteral("g0"));
        // Finished on day 1, so g0 drops out. One work remains and 2 mod 1 = 0 gives g1.
        const ReadingSession yesterday = sessionOf(candidates[0], now, now.addingSeconds(-86400));
        QCOMPARE(pickedID(ReadingCatalog::dailyWork(candidates, {yesterday}, now, utcZone)), QStringLiteral("g1"));
        // Finished at 11:00 of the same day. The work stays in the list, so the day's pick does
        // not change once it has been read.
        const ReadingSession thisMorning = sessionOf(candidates[0], now, now.addingSeconds(-3600));
        QCOMPARE(pickedID(ReadingCatalog::dailyWork(candidates, {thisMorning}, now, utcZone)), QStringLiteral("g0"));
        // With both works finished earlier nothing would be left, so the full list is used again
        // and index 0 gives g0.
        const ReadingSession both = sessionOf(candidates[1], now, now.addingSeconds(-86400));
        QCOMPARE(pickedID(ReadingCatalog::dailyWork(candidates, {yesterday, both}, now, utcZone)), QStringLiteral("g0"));
    }

    void finishedKindDropsOutOfTheRotation()
    {
        const QList<ReadingWork> candidates = {ofKind("g", ReadingKind::grammar), ofKind("p", ReadingKind::proverb),
                                               ofKind("i", ReadingKind::idiom)};
        const Date now = noonOfJulianDay(4); // 4 mod 3 = 1: proverb; without grammar 4 mod 2 = 0: proverb too
        // Day 5 cannot tell the two rotations apart: 5 mod 3 = 2 and, without grammar, 5 mod 2 = 1
        // both give the idiom.
        const Date day5 = noonOfJulianDay(5);
        QCOMPARE(pickedID(ReadingCatalog::dailyWork(candidates, {}, day5, utcZone)), QStringLiteral("i"));
        const ReadingSession grammarDone = sessionOf(candidates[0], now, now.addingSeconds(-86400));
        QCOMPARE(pickedID(ReadingCatalog::dailyWork(candidates, {grammarDone}, day5, utcZone)), QStringLiteral("i"));
        // Day 6 does tell them apart: 6 mod 3 = 0 is grammar, but with grammar gone 6 mod 2 = 0 is
        // the proverb.
        const Date day6 = noonOfJulianDay(6);
        QCOMPARE(pickedID(ReadingCatalog::dailyWork(candidates, {}, day6, utcZone)), QStringLiteral("g"));
        QCOMPARE(pickedID(ReadingCatalog::dailyWork(candidates, {grammarDone}, day6, utcZone)), QStringLiteral("p"));
    }
};

// The .moc include that follows is needed because a Q_OBJECT class defined in a .cpp file has its
// meta-object code compiled there.
KIVORA_REGISTER_TEST(ReadingDailyWorkTest)
#include "ReadingDailyWorkTest.moc"
