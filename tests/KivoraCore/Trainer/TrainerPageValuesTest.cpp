/*
 * Drives a trainer through typing rounds on a test-controlled clock and checks what pages read
 * from it: round state, elapsed time, result map, tickets, streaks and messages. A test that needs
 * a trainer builds its own fixture, brings it to practice, then moves the clock and types keys or
 * calls tick before reading values back. Because elapsed time follows the fixture's clock, a round
 * of 180 s ends without real waiting. Only the check of the model's own tick depends on the Qt
 * event loop.
 */
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Trainer/TrainerStoreReads.h"
#include "tests/KivoraCore/Trainer/TrainerTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QMetaEnum>
#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

using Page = Trainer::Page;

const QString keyByKey = QStringLiteral("请用手指逐个按键。");

/// Types `wrong` wrong keys, then `correct` right ones, spread over the round's first 165 s,
/// then lets the round run out (less than 30 s after the last key, so all of it counts).
void playRound(TrainerFixture &fixture, int correct = 70, int wrong = 0)
{
    // Needs at least six keys in total: 6 keys give a gap of 27.5 s, but 5 would give 33 s and
    // pause the round. The default 70 keys give about 2.4 s, and 87 + 3 keys give about 1.8 s.
    const double gap = 165.0 / (correct + wrong);
    for (int key = 0; key < wrong; ++key) {
        fixture.clock.advance(gap);
        fixture.trainer.handleKey(QStringLiteral("1"), false);
    }
    for (int key = 0; key < correct; ++key)
        fixture.typeExpected(gap);
    // With the last key at 165 s this advances 15 + 1 s, so the tick finds the round's time used
    // up. Moving the clock alone ends nothing until tick runs.
    fixture.clock.advance(PracticeRound::roundSeconds - fixture.trainer.round()->elapsed() + 1);
    fixture.trainer.tick();
}

} // namespace

/// The values the typing pages read from the model besides its keys.
class TrainerPageValuesTest : public QObject {
    Q_OBJECT

private slots:
    void viewsNameEveryPageAsTheModel()
    {
        const QMetaEnum model = QMetaEnum::fromType<Page>();
        const QMetaEnum views = QMetaEnum::fromType<LearningStates::Page>();
        // Equal counts come first, since the loop walks only the model's keys and would miss an
        // extra one in the views' enum. Names may differ in letter case, but values and order must
        // match.
        QCOMPARE(views.keyCount(), model.keyCount());
        for (int index = 0; index < model.keyCount(); ++index) {
            QCOMPARE(views.value(index), model.value(index));
            QCOMPARE(QString::fromLatin1(views.key(index)).toLower(), QString::fromLatin1(model.key(index)).toLower());
        }
    }

    void lessonPagesAndLessonFollowTheModel()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        QVERIFY(!trainer.onLessonPage());
        trainer.setPage(Page::practice);
        QVERIFY(trainer.onLessonPage());

        QCOMPARE(trainer.lessonName(), QStringLiteral("基准键"));
        QCOMPARE(trainer.lessonTargetSpeed(), 20);
        QSignalSpy lessonChanges(&trainer, &Trainer::lessonChanged);
        trainer.setLevel(5);
        QCOMPARE(lessonChanges.count(), 1);
        QCOMPARE(trainer.lessonName(), QStringLiteral("常用英文单词"));
        QCOMPARE(trainer.lessonTargetSpeed(), 40);
        // Setting the level that is already current must stay silent, so the count remains at 1.
        trainer.setLevel(5);
        QCOMPARE(lessonChanges.count(), 1);
    }

    void roundValuesFollowTheRound()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        QCOMPARE(trainer.roundState(), LearningStates::Round::None);
        QCOMPARE(trainer.roundElapsed(), 0.0);
        QVERIFY(!trainer.roundResult().isValid());

        fixture.reachPractice();
        QCOMPARE(trainer.roundState(), LearningStates::Round::Running);
        fixture.typeExpected(10);
        QCOMPARE(trainer.roundElapsed(), 10.0);
        // The last key came at 10 s, so 31 idle seconds cross the pause limit. The idle time is
        // counted only up to 30 s, which gives 10 + 30 = 40 below, not 41.
        fixture.clock.advance(31);
        trainer.tick();
        QCOMPARE(trainer.roundState(), LearningStates::Round::Paused);
        QCOMPARE(trainer.eligibilityMessage(), QStringLiteral("停顿超过 30 秒"));
        QCOMPARE(trainer.roundElapsed(), 40.0);
        QVERIFY(!trainer.roundResult().isValid());

        trainer.resumeRound();
        QCOMPARE(trainer.roundState(), LearningStates::Round::Running);
        fixture.typeRoundToTheEnd();
        QCOMPARE(trainer.page(), Page::result);
        QCOMPARE(trainer.roundState(), LearningStates::Round::Finished);
        // The elapsed time of a finished round stops at the full round length.
        QCOMPARE(trainer.roundElapsed(), 180.0);
    }

    void modelTicksItsOwnRound()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        fixture.reachPractice();
        // From here the test neither types nor calls tick. QTRY_COMPARE keeps processing events
        // while it waits, which lets the model's timer fire.
        fixture.typeAllButTheLastKey();
        fixture.clock.advance(5);
        // No view ticks here: the model's own tick ends the round and shows the result.
        QTRY_COMPARE(trainer.page(), Page::result);
        QCOMPARE(trainer.roundState(), LearningStates::Round::Finished);
    }

    void resultMapCarriesTheFigures()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        fixture.reachPractice();
        playRound(fixture, 87, 3);

        const QVariantMap result = trainer.roundResult().toMap();
        QCOMPARE(result.value("id").toString(), trainer.round()->id().toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(result.value("level").toInt(), 1);
        QCOMPARE(result.value("correct").toInt(), 87);
        // Wrong keys count as attempts, so 87 right and 3 wrong make 90.
        QCOMPARE(result.value("attempts").toInt(), 90);
        QCOMPARE(result.value("eligible").toBool(), true);
        QCOMPARE(result.value("accuracy").toDouble(), 87.0 / 90.0);
        // Speed is correct keys per minute: 87 over 3 minutes is 29, above the first lesson's
        // target of 20.
        QCOMPARE(result.value("speed").toDouble(), 29.0);
        QCOMPARE(result.value("passed").toBool(), true);
    }

    void ticketsAndStreaksFollowTheSavedRounds()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        fixture.reachPractice();
        QCOMPARE(trainer.streaks(), (QVariantList{0, 0, 0, 0, 0}));
        QSignalSpy ticketChanges(&trainer, &Trainer::ticketsChanged);
        playRound(fixture);
        QVERIFY(ticketChanges.count() >= 1);
        const int first = trainer.roundTickets();
        QVERIFY(first > 0);
        QCOMPARE(trainer.typingTickets(), first);
        QCOMPARE(trainer.streaks(), (QVariantList{1, 0, 0, 0, 0}));
        QCOMPARE(trainer.unlockedLevel(), 1);

        // Dropping the signals of the first round leaves the next count to startRound alone. A new
        // round resets its own tickets to 0 but keeps the total.
        ticketChanges.clear();
        trainer.startRound();
        QCOMPARE(ticketChanges.count(), 1);
        QCOMPARE(trainer.roundTickets(), 0);
        QCOMPARE(trainer.typingTickets(), first);

        playRound(fixture);
        const int second = trainer.roundTickets();
        QVERIFY(second > 0);
        QCOMPARE(trainer.typingTickets(), first + second);
        // Index 0 holds the streak of level 1.
        QCOMPARE(trainer.streaks().value(0).toInt(), 2);
    }

    void pasteAsksForKeysAndMarksOnlyARunningRound()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        trainer.openCourse(false);
        // Without a round, a paste gives the hint but must not create a round.
        trainer.handlePaste();
        QCOMPARE(trainer.feedback(), keyByKey);
        QVERIFY(!trainer.round());

        fixture.reachPractice();
        QVERIFY(!trainer.feedback());
        trainer.handlePaste();
        QCOMPARE(trainer.feedback(), keyByKey);
        QCOMPARE(trainer.eligibilityMessage(), QStringLiteral("检测到粘贴"));

        trainer.startRound();
        // Exactly 30 idle seconds are enough to pause. A paste during the pause still shows the
        // hint, but the pause stays the reason for ineligibility.
        fixture.clock.advance(30);
        trainer.tick();
        QCOMPARE(trainer.roundState(), LearningStates::Round::Paused);
        trainer.handlePaste();
        QCOMPARE(trainer.feedback(), keyByKey);
        QCOMPARE(trainer.eligibilityMessage(), QStringLiteral("停顿超过 30 秒"));
    }
};

// The class carries Q_OBJECT inside a .cpp file, so its moc output has to be included after the
// class definition.
KIVORA_REGISTER_TEST(TrainerPageValuesTest)
#include "TrainerPageValuesTest.moc"
