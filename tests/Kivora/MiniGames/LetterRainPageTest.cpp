/*
 * Tests the letter-rain page model together with its session and a real database: scoring, bursts,
 * pausing, settling and the offer. The session holds the round and the difficulty, while the page
 * acts on it and reads the time from the current clock. That clock is a manual one, so a round
 * only progresses when a test moves the uptime and calls step. The fixture is active with no round
 * started, and a test has to call start before it presses letters.
 */
#include "Kivora/MiniGames/LetterRainPageModel.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/KivoraCore/Puzzles/PuzzleTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

/// A letter-rain page on a real database, with the uptime under the test's control.
struct LetterRainFixture {
    // The clock, database and session are declared before the page that uses them, so they are
    // destroyed after it.
    ManualClock clock;
    PuzzleStore database;
    LetterRainSession session;
    LetterRainPageModel page;
    QSignalSpy walletRefreshes{&page, &GamePageModel::walletRefreshRequested};

    LetterRainFixture()
    {
        Clock::setCurrent(&clock);
        page.setStore(&database.store());
        page.setSession(&session);
        page.setActive(true);
    }
    // Clears the current clock while the manual one still exists; a later test would otherwise
    // find a pointer to a destroyed object.
    ~LetterRainFixture() { Clock::setCurrent(nullptr); }

    // Moving the uptime alone changes nothing on the page; step is what makes it take in the
    // elapsed time.
    void advance(double seconds)
    {
        clock.setUptime(clock.uptime() + seconds);
        page.step();
    }

    // Needs a started round with at least one drop, since neither the round nor the list is
    // checked.
    QString fallingLetter() const { return QString(session.round()->drops.first().letter); }
};

class LetterRainPageTest : public QObject {
    Q_OBJECT

private slots:
    void accuracyText_data()
    {
        QTest::addColumn<int>("hits");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("text");
        // With no attempts there is nothing to divide by, so a dash is shown. Other values are cut
        // off, not rounded: 2 of 3 is 66.67 and gives 66%, 7 of 9 is 77.78 and gives 77%.
        QTest::newRow("before any key") << 0 << 0 << "—";
        QTest::newRow("1 of 3, truncated") << 1 << 3 << "33%";
        QTest::newRow("2 of 3, truncated") << 2 << 3 << "66%";
        QTest::newRow("7 of 9") << 7 << 9 << "77%";
        QTest::newRow("all") << 4 << 4 << "100%";
    }

    void accuracyText()
    {
        QFETCH(int, hits);
        QFETCH(int, attempts);
        QTEST(LetterRainPageModel::accuracyText(hits, attempts), "text");
    }

    void aNewPageReadsBestAndOfferOfTheChosenDifficulty()
    {
        LetterRainFixture fixture;
        QCOMPARE(fixture.page.best(), 0);
        QCOMPARE(fixture.page.quote()->amount, 0);
        QCOMPARE(fixture.page.quote()->reason, QStringLiteral("低难度练习"));
        // The difficulty changes on the session alone, and the page's offer has to follow without
        // a call to the page.
        fixture.session.setDifficulty(ComputerDifficulty::medium);
        QVERIFY(fixture.page.quote()->amount > 0);
    }

    void hitsScoreAndBurstWhileMissesOnlyCount()
    {
        LetterRainFixture fixture;
        fixture.page.start();
        QVERIFY(fixture.page.running());
        const QString letter = fixture.fallingLetter();
        const QString wrong = letter == "Q" ? "W" : "Q";
        fixture.page.pressLetter(wrong, false);
        fixture.page.pressLetter(letter, true);
        fixture.page.pressLetter("7", false);
        // Of the three presses only the wrong letter counts as an attempt. The right letter with
        // the flag set and the digit are ignored, so neither lowers the accuracy.
        QCOMPARE(fixture.session.round()->attempts, 1);
        QCOMPARE(fixture.session.hits(), 0);
        QVERIFY(fixture.page.burstList().isEmpty());
        fixture.page.pressLetter(letter.toLower(), false);
        QCOMPARE(fixture.session.hits(), 1);
        // One hit in two attempts, the earlier wrong letter being the other; the lower-case letter
        // counts as a hit.
        QCOMPARE(fixture.page.accuracyText(), QStringLiteral("50%"));
        QCOMPARE(fixture.page.burstList().size(), 1);
        // A burst lives 0.27 s.
        fixture.advance(0.26);
        QCOMPARE(fixture.page.burstList().size(), 1);
        // Now 0.26 + 0.02 = 0.28 s have passed since the hit, just over the lifetime.
        fixture.advance(0.02);
        QVERIFY(fixture.page.burstList().isEmpty());
    }

    void reducedMotionMakesNoBursts()
    {
        LetterRainFixture fixture;
        fixture.page.setReduceMotion(true);
        fixture.page.start();
        fixture.page.pressLetter(fixture.fallingLetter(), false);
        QCOMPARE(fixture.session.hits(), 1);
        QVERIFY(fixture.page.burstList().isEmpty());
    }

    void pausingStopsTheRoundClockUntilResumed()
    {
        LetterRainFixture fixture;
        fixture.page.start();
        fixture.advance(1);
        const double played = fixture.session.gameTime();
        fixture.page.setActive(false);
        QCOMPARE(fixture.session.phaseName(), QStringLiteral("paused"));
        fixture.page.setActive(true);
        // Becoming active again does not resume the round; the player has to do that.
        QCOMPARE(fixture.session.phaseName(), QStringLiteral("paused"));
        // The uptime jumps without a step, as it would while the page is paused. If resume did not
        // set a new starting point, the next step would add 30.5 s instead of 0.5 s and break the
        // limit below.
        fixture.clock.setUptime(fixture.clock.uptime() + 30);
        fixture.page.resume();
        fixture.advance(0.5);
        QVERIFY(fixture.session.gameTime() < played + 1);
        QCOMPARE(fixture.session.lives(), 3);
    }

    void theLastLostLifeSettlesOnceAndRefreshesTheWallet()
    {
        LetterRainFixture fixture;
        fixture.session.setDifficulty(ComputerDifficulty::medium);
        fixture.page.start();
        // No key is pressed, so the round ends by lost lives. The limit of 60 steps keeps a round
        // that never finishes from hanging the test.
        for (int second = 0; second < 60 && fixture.session.phaseName() != "finished"; ++second)
            fixture.advance(1);
        QCOMPARE(fixture.session.phaseName(), QStringLiteral("finished"));
        QVERIFY(fixture.session.hasPrize());
        // A lost round still gets a prize record, with the amount 0; hasPrize says that the round
        // was settled, not that something was won.
        QCOMPARE(fixture.session.prize()->amount, 0);
        QCOMPARE(fixture.walletRefreshes.count(), 1);
        // Settling again answers from the stored result; nothing is paid twice.
        fixture.page.settle();
        QCOMPARE(fixture.database.winEvents("game_win:"), 0);
        fixture.page.changeDifficulty();
        QVERIFY(!fixture.session.hasRound());
        // Going back to the choice of difficulty drops the round but keeps the difficulty chosen
        // last.
        QCOMPARE(fixture.session.difficulty(), ComputerDifficulty::medium);
    }

    void aFinishedRoundLeftUnsettledIsSettledOnReturn()
    {
        LetterRainFixture fixture;
        fixture.page.start();
        LetterRainRound round = *fixture.session.round();
        round.phase = LetterRainRound::Phase::finished;
        round.hits = 4;
        // The finished round is put in while the page is inactive, so it is the activation below
        // that has to notice and settle it.
        fixture.page.setActive(false);
        fixture.session.setRound(round);
        fixture.page.setActive(true);
        QVERIFY(fixture.session.hasPrize());
        // Settling also records the best score, here the 4 hits written into the copied round.
        QCOMPARE(fixture.page.best(), 4);
    }

    void startingIsRefusedWhileInactive()
    {
        LetterRainFixture fixture;
        fixture.page.setActive(false);
        fixture.page.start();
        QVERIFY(!fixture.session.hasRound());
    }
};

} // namespace

KIVORA_REGISTER_TEST(LetterRainPageTest)
#include "LetterRainPageTest.moc"
