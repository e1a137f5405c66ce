/*
 * Drives the typing trainer key by key through its course, from tutorial to warm-up, ready page,
 * timed round and result page, and compares the model with its training database at the stops that
 * matter. Each test builds its own TrainerFixture, whose manual clock moves only when the test
 * advances it, so a round of 180 active seconds is over in an instant. Trainer decides page
 * changes and saving inside handleKey, tick and pauseRound, so the tests call these in the order a
 * window would. The last test is table driven and checks which key and which finger instruction
 * belong to a position in a lesson.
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

// Feedback for a key that auto-repeats during a round; a later correct key press clears it again.
const QString repeatAdvice = QStringLiteral("松开按键，再轻按一次。");

} // namespace

class TrainerTypingTest : public QObject {
    Q_OBJECT

private slots:
    // Building the model must not touch the database. The fixture counts calls of its store
    // callback, and that count is still zero after the getters on the today page have been read.
    void newModelStartsOnTodayWithNothingOpen()
    {
        TrainerFixture fixture;
        const Trainer &trainer = fixture.trainer;
        QCOMPARE(trainer.page(), Page::today);
        QCOMPARE(trainer.level(), 1);
        QVERIFY(!trainer.round());
        QVERIFY(!trainer.store());
        QCOMPARE(trainer.totals(), WalletTotals());
        QCOMPARE(fixture.storeRequests, 0);
        // No lesson is open, so the list of upcoming keys is empty, yet expectedKey still answers
        // with the first key of the course instead of an empty string.
        QVERIFY(trainer.upcomingKeys().isEmpty());
        QCOMPARE(trainer.expectedKey(), QStringLiteral("f"));

        // Pins the number of pages and the names at both ends of the enum, so adding, removing or
        // renaming a page there shows up here. The lesson pages are compared as a set, so their
        // order does not matter.
        const QMetaEnum pages = QMetaEnum::fromType<Page>();
        QCOMPARE(pages.keyCount(), 18);
        QCOMPARE(pages.key(0), "assistant");
        QCOMPARE(pages.key(17), "result");
        QCOMPARE(Trainer::lessonPages(),
                 (QSet<Page>{Page::tutorial, Page::introduction, Page::ready, Page::practice, Page::result}));
    }

    void tutorialLeadsThroughWarmUpToReady()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        trainer.openCourse(false);
        QCOMPARE(trainer.page(), Page::tutorial);
        QVERIFY(trainer.store());

        // Wrong keys give feedback that names both the pressed and the wanted key, with the space
        // bar spelled out as a word. Neither they nor an auto-repeat of the right key move the
        // index or the stroke number, which both still stand at 0 below.
        trainer.handleKey(QStringLiteral("d"), false);
        QCOMPARE(trainer.feedback(), QStringLiteral("刚才按了 D，再找找 F。"));
        trainer.handleKey(QStringLiteral(" "), false);
        QCOMPARE(trainer.feedback(), QStringLiteral("刚才按了 空格，再找找 F。"));
        trainer.handleKey(QStringLiteral("f"), true);
        QCOMPARE(trainer.index(), 0);
        QCOMPARE(trainer.strokeNumber(), 0);

        // The tutorial has 15 keys. After 14 the index is 14 and the child does not yet count as
        // taught; the 15th key records that and opens the warm-up at index 0.
        for (int key = 0; key < 14; ++key)
            fixture.typeExpected();
        QCOMPARE(trainer.page(), Page::tutorial);
        QCOMPARE(trainer.index(), 14);
        QVERIFY(!trainer.progress().taught);
        fixture.typeExpected();
        QCOMPARE(trainer.page(), Page::introduction);
        QCOMPARE(trainer.index(), 0);
        // The index starts again with each page, but the stroke number runs on across pages: 15
        // here, and 15 + 8 once the warm-up is done.
        QCOMPARE(trainer.strokeNumber(), 15);
        QVERIFY(trainer.progress().taught);
        // Loads the progress from the store again, so this proves that the flag was written and
        // not just set in the model.
        QVERIFY(trainer.store()->load().taught);
        QVERIFY(!trainer.feedback());

        // Lesson 1 warms up with "fjdksla;"; its last key leads to the ready page.
        trainer.handleKey(QStringLiteral("f"), true);
        QCOMPARE(trainer.index(), 0);
        for (int key = 0; key < 7; ++key)
            fixture.typeExpected();
        QCOMPARE(trainer.index(), 7);
        QCOMPARE(trainer.expectedKey(), QStringLiteral(";"));
        fixture.typeExpected();
        QCOMPARE(trainer.page(), Page::ready);
        QCOMPARE(trainer.lastKey(), QStringLiteral(";"));

        trainer.startRound();
        QCOMPARE(trainer.page(), Page::practice);
        QVERIFY(trainer.round());
        QCOMPARE(trainer.round()->state(), PracticeRound::State::running);
        // Starting the round clears the last key of the warm-up, and the list of upcoming keys
        // shows eight at a time, beginning with the expected one.
        QVERIFY(!trainer.lastKey());
        QCOMPARE(trainer.upcomingKeys().size(), 8);
        QCOMPARE(trainer.upcomingKeys().first(), trainer.expectedKey());
    }

    void taughtChildOpensOnWarmUpUnlessReplaying()
    {
        TrainerFixture fixture;
        // The fixture hands this same store object to the trainer later, so openCourse finds the
        // tutorial already finished. Passing true asks for the tutorial again regardless.
        fixture.openedStore()->finishTutorial();
        fixture.trainer.openCourse(false);
        QCOMPARE(fixture.trainer.page(), Page::introduction);
        QCOMPARE(fixture.trainer.index(), 0);
        fixture.trainer.openCourse(true);
        QCOMPARE(fixture.trainer.page(), Page::tutorial);
    }

    void roundFinishesAfterItsActiveTimeAndIsStoredOnce()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        fixture.reachPractice();
        // Created after the round has started, so the spy counts just the one change from practice
        // to result.
        QSignalSpy pageChanges(&trainer, &Trainer::pageChanged);

        // Keys every 2 s: the one at 180 s of active time ends the round.
        fixture.typeAllButTheLastKey();
        QCOMPARE(trainer.page(), Page::practice);
        QCOMPARE(trainer.round()->elapsed(), 178.0);
        // The 90th key comes at 180 s. Its arrival ends the round, but it is not counted itself:
        // the result holds 89 correct keys.
        fixture.typeExpected(2);
        QCOMPARE(trainer.page(), Page::result);
        QCOMPARE(pageChanges.count(), 1);
        QCOMPARE(trainer.round()->state(), PracticeRound::State::finished);

        const RoundResult result = *trainer.round()->result();
        QCOMPARE(result.correct, 89);
        QVERIFY(result.passed());
        // Streaks are stored by level, so this is one passed round in a row at level 1.
        QCOMPARE(trainer.progress().streaks.value(1), 1);
        QCOMPARE(trainer.level(), 1);
        QVERIFY(!trainer.error());
        QCOMPARE(TrainerStoreReads::storedRounds(*trainer.store()).size(), 1);
        QCOMPARE(trainer.store()->awards().size(), 1);
        QCOMPARE(trainer.reading().awards().size(), 1);
        QCOMPARE(trainer.reading().awards().first().stars, 5);

        // The retry of the window's alert saves again: the database keeps the one round.
        trainer.saveResult();
        // A tick after the round is over must neither leave the result page nor store the round a
        // second time.
        trainer.tick();
        QCOMPARE(trainer.page(), Page::result);
        QCOMPARE(TrainerStoreReads::storedRounds(*trainer.store()).size(), 1);
        QCOMPARE(trainer.progress().streaks.value(1), 1);
    }

    void threePassedRoundsOpenTheNextLevel()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        fixture.reachPractice();
        for (int round = 1; round <= 3; ++round) {
            if (round > 1) {
                // The tutorial was finished before round 1, so later rounds open on the warm-up.
                // Its keys are typed without advancing the clock.
                trainer.openCourse(false);
                QCOMPARE(trainer.page(), Page::introduction);
                while (trainer.page() == Page::introduction)
                    fixture.typeExpected();
                trainer.startRound();
            }
            fixture.typeRoundToTheEnd();
            QCOMPARE(trainer.page(), Page::result);
            QCOMPARE(trainer.progress().streaks.value(1), round);
        }
        QCOMPARE(trainer.progress().unlocked, 2);
        QVERIFY(trainer.hasCleared(1));
        QVERIFY(!trainer.hasCleared(2));
        // The result page's continue action moves on; saving leaves the level alone.
        QCOMPARE(trainer.level(), 1);
    }

    // A round must also end when the child stops typing. The clock stands at 178 s after the keys,
    // so a tick at 179.5 s keeps the practice page and one at 180 s finishes and saves.
    void tickFinishesARoundWithoutAKey()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        fixture.reachPractice();
        fixture.typeAllButTheLastKey();
        fixture.clock.advance(1.5);
        trainer.tick();
        QCOMPARE(trainer.page(), Page::practice);
        fixture.clock.advance(0.5);
        trainer.tick();
        QCOMPARE(trainer.page(), Page::result);
        QCOMPARE(TrainerStoreReads::storedRounds(*trainer.store()).size(), 1);
    }

    void idleTickPausesAndPausedRoundIgnoresKeys()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        fixture.reachPractice();
        fixture.typeExpected(1);
        // The idle time runs from the last key, so exactly 30 s without one is enough for the tick
        // to pause the round and note the reason in its eligibility message.
        fixture.clock.advance(30);
        trainer.tick();
        QCOMPARE(trainer.round()->state(), PracticeRound::State::paused);
        QCOMPARE(trainer.round()->eligibilityMessage(), QStringLiteral("停顿超过 30 秒"));

        // While the round is paused, a correct key changes neither the attempts nor the stroke
        // number. After resumeRound the next key counts as the second attempt.
        const int strokes = trainer.strokeNumber();
        fixture.typeExpected(1);
        QCOMPARE(trainer.round()->attempts(), 1);
        QCOMPARE(trainer.strokeNumber(), strokes);

        trainer.resumeRound();
        QCOMPARE(trainer.round()->state(), PracticeRound::State::running);
        fixture.typeExpected(1);
        QCOMPARE(trainer.round()->attempts(), 2);
        QCOMPARE(trainer.strokeNumber(), strokes + 1);
    }

    // A pause by request, unlike an idle pause, leaves no eligibility message, and an unfinished
    // round is not written to the database.
    void pausingKeepsAnUnfinishedRoundAndSavesAFinishedOne()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        fixture.reachPractice();
        fixture.typeExpected(1);
        trainer.pauseRound();
        QCOMPARE(trainer.page(), Page::practice);
        QCOMPARE(trainer.round()->state(), PracticeRound::State::paused);
        QVERIFY(!trainer.round()->eligibilityMessage());
        QVERIFY(TrainerStoreReads::storedRounds(*trainer.store()).isEmpty());

        // Time used up at the moment of leaving: the pause finishes the round and saves it.
        trainer.resumeRound();
        // One second was used before the pause, so these keys bring the round to 179 s and the
        // next 5 s carry it past 180.
        fixture.typeAllButTheLastKey();
        fixture.clock.advance(5);
        trainer.pauseRound();
        QCOMPARE(trainer.page(), Page::result);
        QCOMPARE(TrainerStoreReads::storedRounds(*trainer.store()).size(), 1);
    }

    void repeatedKeyOnPracticeMarksTheRound()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        fixture.reachPractice();
        fixture.clock.advance(1);
        // The second argument marks an auto-repeat. The expected key is sent, but it adds no
        // attempt and no stroke; it only leaves advice and an eligibility message.
        trainer.handleKey(trainer.expectedKey(), true);
        QCOMPARE(trainer.feedback(), repeatAdvice);
        QCOMPARE(trainer.round()->eligibilityMessage(), QStringLiteral("检测到长按连发"));
        QCOMPARE(trainer.round()->attempts(), 0);
        QCOMPARE(trainer.strokeNumber(), 15 + 8);

        // The paste message replaces the one about the held key, and the round still accepts keys
        // afterwards.
        trainer.markPaste();
        QCOMPARE(trainer.round()->eligibilityMessage(), QStringLiteral("检测到粘贴"));
        fixture.typeExpected(1);
        QVERIFY(!trainer.feedback());
        QCOMPARE(trainer.round()->correct(), 1);
    }

    void ticksRunOnlyWhilePracticeShowsARound()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        QSignalSpy roundChanges(&trainer, &Trainer::roundChanged);
        fixture.reachPractice();
        // Drops the signals sent while the round was starting, so a signal counted below comes
        // from the running timer. The manual clock stands still meanwhile, so the ticks can
        // neither finish the round nor pause it as idle.
        roundChanges.clear();
        QTRY_VERIFY_WITH_TIMEOUT(roundChanges.count() >= 1, 2000);
        trainer.setPage(Page::today);
        roundChanges.clear();
        // Waits in the event loop, so a timer still running after the page change would have the
        // chance to fire.
        QTest::qWait(500);
        QCOMPARE(roundChanges.count(), 0);
    }

    void inactiveModelIgnoresKeysAndSaves()
    {
        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        fixture.reachPractice();
        fixture.typeAllButTheLastKey();
        fixture.active = false;
        // The clock still advances by 2 s to 180 s although the key is ignored, which is why
        // attempts stay at 89 and the following tick ends the round.
        fixture.typeExpected(2);
        QCOMPARE(trainer.round()->attempts(), 89);
        trainer.tick();
        QCOMPARE(trainer.page(), Page::result);
        // The round reaches the result page without being stored. It stays in the model, so
        // saveResult can store it once the fixture is active again.
        QVERIFY(TrainerStoreReads::storedRounds(*trainer.store()).isEmpty());
        fixture.active = true;
        trainer.saveResult();
        QCOMPARE(TrainerStoreReads::storedRounds(*trainer.store()).size(), 1);
    }

    // An index counts correct keys typed since the page opened. The upcoming keys stop at eight
    // and shrink near the end: the tutorial's 15 keys leave seven at index 8 and two at index 13.
    void keysAndInstructions_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("tutorial");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QStringList>("upcoming");

        QTest::newRow("first tutorial key")
            << 1 << true << 0 << "摸摸 F 键的小横杠，把左手食指放上去，轻按一下。" << QStringList{"f", "j", "a", "s", "d", "k", "l", ";"};
        QTest::newRow("space")
            << 1 << true << 8 << "两只拇指轻放在空格键上，用右手拇指按一下。" << QStringList{" ", "f", "j", "j", "f", "r", "f"};
        QTest::newRow("near the end")
            << 1 << true << 10 << "用右手食指轻按 J。" << QStringList{"j", "j", "f", "r", "f"};
        QTest::newRow("reaching key")
            << 1 << true << 13 << "从 F 伸出左手食指，按 R，再回到 F。" << QStringList{"r", "f"};
        QTest::newRow("little finger")
            << 1 << false << 6 << "用左手小指轻按 A。" << QStringList{"a", ";"};
        QTest::newRow("lesson 2 warm-up")
            << 2 << false << 0 << "从 F 伸出左手食指，按 R，再回到 F。"
            << QStringList{"r", "u", "e", "i", "w", "o", "t", "y"};
        // The space bar is worded differently here than in the tutorial row above, which explains
        // where to rest both thumbs.
        QTest::newRow("lesson 5 space")
            << 5 << false << 3 << "用右手拇指轻按 空格。" << QStringList{" ", "d", "o", "g"};
    }

    void keysAndInstructions()
    {
        QFETCH(int, level);
        QFETCH(bool, tutorial);
        QFETCH(int, index);
        QFETCH(QString, instruction);
        QFETCH(QStringList, upcoming);

        TrainerFixture fixture;
        Trainer &trainer = fixture.trainer;
        // A child who is already taught skips the tutorial, so openCourse lands directly on the
        // warm-up of the chosen level.
        if (!tutorial)
            fixture.openedStore()->finishTutorial();
        trainer.openStore();
        trainer.setLevel(level);
        trainer.openCourse(false);
        // Reaches the index by typing, without setting it, so the row also checks that the keys
        // before it are accepted.
        for (int key = 0; key < index; ++key)
            fixture.typeExpected();
        QCOMPARE(trainer.index(), index);
        QCOMPARE(trainer.instruction(), instruction);
        QCOMPARE(trainer.upcomingKeys(), upcoming);
        QCOMPARE(trainer.expectedKey(), upcoming.first());
    }
};

KIVORA_REGISTER_TEST(TrainerTypingTest)
#include "TrainerTypingTest.moc"
