/*
 * Drives the parents' weekly study brief over a child session and checks the texts and figures it
 * offers. Centre data is prepared before each test; the reading test then stores a finished
 * session in the child's store before it creates the brief. Setting the profile id starts the
 * load, so the tests wait for it to finish before they read tiles or trend. An unknown id is the
 * exception, failing without a wait.
 */
#include "Kivora/ParentCenter/ParentStudyBrief.h"
#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Reading/ReadingCatalog.h"
#include "tests/Kivora/ParentCenter/ParentCenterTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::test;

namespace {

QString uppercaseIDText(const QUuid &id)
{
    // QUuid writes lower-case hex, so the upper-case text shows that the brief finds a child
    // whatever the case of the id.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

/// Stores a finished one-section reading of the first shipped work, typed today.
ReadingWork finishReading(TrainingStore &store)
{
    const ReadingWork work = ReadingCatalog::works().first();
    ReadingSession session = ReadingSession::create(work, false, 60);
    const Date now = Date::now();
    session.segmentIndex = work.segments.size() - 1;
    session.phase = ReadingPhase::result;
    session.updatedAt = now;
    session.finishedAt = now;
    // These numbers give the figures checked later: 57 in 60 seconds is 57 a minute, 57 of 60 is
    // 95 percent, and the time tile reads 0:01:00.
    session.scores = {{true, now, 57, 60, 60, {0}, QList<qint64>{0}, 1}};
    session.revision = 1;
    store.saveReadingSession(session);
    return work;
}

QString valueOf(const QVariant &map, const char *key)
{
    // A wrong key gives an empty string, which fails against the texts expected here.
    return map.toMap().value(QLatin1String(key)).toString();
}

} // namespace

class StudyBriefPageTest : public QObject {
    Q_OBJECT

private slots:
    void init() { prepareCentreData(); }

    void showsTheWeekOfReading()
    {
        ChildSession session(false);
        const ReadingWork work = finishReading(*session.catalog()->store(xiaoming));
        ParentStudyBrief brief(session);
        brief.setProfileIDText(uppercaseIDText(xiaoming));
        QCOMPARE(brief.title(), QStringLiteral("小明的一周学习简报"));
        QTRY_VERIFY(brief.loaded());
        QCOMPARE(brief.error(), QString());
        QVERIFY(brief.period().contains(QStringLiteral(" – ")));
        const QVariantList tiles = brief.tiles();
        QCOMPARE(tiles.size(), 4);
        QCOMPARE(valueOf(tiles[0], "title"), QStringLiteral("学习天数"));
        QCOMPARE(valueOf(tiles[0], "value"), QStringLiteral("1 天"));
        QCOMPARE(valueOf(tiles[1], "value"), QStringLiteral("0:01:00"));
        QCOMPARE(valueOf(tiles[3], "value"), QStringLiteral("0:00:00"));
        QCOMPARE(brief.vocabularyLine(), QStringLiteral("新学 0 词 · 隔日巩固 0 词"));
        QCOMPARE(brief.works(), QStringList{work.title});

        QCOMPARE(brief.trendDays().size(), 1);
        QCOMPARE(brief.axisIndexes(), QVariantList{0});
        QCOMPARE(brief.speedScaleMax(), 57.0);
        QVERIFY(valueOf(brief.dayRows().first(), "value").startsWith(QStringLiteral("57 字符/分钟 · 95")));
        // The longer trend still has one day, because days without a reading add no point.
        brief.setExtendedTrend(true);
        QCOMPARE(brief.trendDays().size(), 1);
    }

    void unknownChildShowsTheFailure()
    {
        ChildSession session(false);
        ParentStudyBrief brief(session);
        brief.setProfileIDText(uppercaseIDText(QUuid::createUuid()));
        QVERIFY(!brief.error().isEmpty());
        QVERIFY(!brief.loaded());
    }

    void emptyWeek()
    {
        ChildSession session(false);
        ParentStudyBrief brief(session);
        brief.setProfileIDText(uppercaseIDText(xiaohong));
        QTRY_VERIFY(brief.loaded());
        QVERIFY(brief.works().isEmpty());
        QVERIFY(brief.trendDays().isEmpty());
        QVERIFY(brief.axisIndexes().isEmpty());
        // With no reading the scale's top stays at 1.0, not zero.
        QCOMPARE(brief.speedScaleMax(), 1.0);
    }
};

KIVORA_REGISTER_TEST(StudyBriefPageTest)
#include "StudyBriefPageTest.moc"
