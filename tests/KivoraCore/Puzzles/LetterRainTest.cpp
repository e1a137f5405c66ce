/*
 * Plays rounds of falling letters by handing in the time by hand, so no test waits for a real
 * clock. tick and press take the current time and the round works out its own gameTime from it,
 * which pauses hold back and hits speed up. Rounds started through firstChoiceRound have known
 * letters and lanes; those from finished skip play and go straight to the target check or the
 * store, which pays prizes and keeps the best count.
 */
#include "KivoraCore/Puzzles/LetterRainRound.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "tests/KivoraCore/Puzzles/PuzzleTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

using D = ComputerDifficulty;
using Phase = LetterRainRound::Phase;

/// Always the first candidate: letters A, B, C... in lanes 0, 1, 2...
LetterRainRound firstChoiceRound(D difficulty, double now = 100)
{
    // The last argument picks a number from a range, and taking the lower end each time removes
    // all chance from the round.
    return LetterRainRound::start(difficulty, now, [](int lower, int) { return lower; });
}

QList<double> births(const LetterRainRound &round)
{
    QList<double> times;
    for (const LetterRainRound::Drop &drop : round.drops)
        times.append(drop.birth);
    return times;
}

/// A finished round with the given counts, as the store receives it.
LetterRainRound finished(D difficulty, int hits, int attempts)
{
    // The counts are set directly, so they need not be reachable by play, and the lives stay as
    // they were at the start.
    LetterRainRound round = LetterRainRound::start(difficulty, 0);
    round.hits = hits;
    round.attempts = attempts;
    round.phase = Phase::finished;
    return round;
}

} // namespace

class LetterRainTest : public QObject {
    Q_OBJECT

private slots:
    void lettersAppearAndLandOnTime()
    {
        LetterRainRound low = firstChoiceRound(D::low, 0);
        QCOMPARE(births(low), QList<double>{0});
        // One tick may span several births. Each letter gets the time it was due, 1.8 apart, and
        // not the time of the tick.
        low.tick(5.5);
        QCOMPARE(births(low), (QList<double>{0, 1.8, 3.6, 5.4}));
        // The letter born at 0 lands at 6.0 and costs a life. The next one is not due until 7.2,
        // so three are left.
        low.tick(6.0);
        QCOMPARE(low.lives, 2);
        QCOMPARE(births(low), (QList<double>{1.8, 3.6, 5.4}));

        LetterRainRound high = firstChoiceRound(D::high, 0);
        // At high a letter comes every 0.9, and the first one has already landed by 4.2.
        high.tick(4.2);
        QCOMPARE(births(high), (QList<double>{0.9, 1.8, 2.7, 3.6}));
        QCOMPARE(high.lives, 2);
        // The letter due at 4.5 joins the four that are still falling.
        high.tick(4.5);
        QCOMPARE(high.drops.size(), 5);
    }

    void theClockRunsFasterWithHits_data()
    {
        QTest::addColumn<int>("hits");
        QTest::addColumn<double>("speed");
        QTest::newRow("below 10") << 9 << 1.0;
        QTest::newRow("10 to 19") << 15 << 1.1;
        // The speed grows by 0.1 for every ten hits and stops at 1.6, so 75 hits do not give 1.7.
        QTest::newRow("from 60") << 75 << 1.6;
    }

    void theClockRunsFasterWithHits()
    {
        QFETCH(int, hits);
        QFETCH(double, speed);
        LetterRainRound round = firstChoiceRound(D::low, 0);
        round.hits = hits;
        round.tick(0.5);
        // With 15 hits, 0.5 on the outer clock counts as 0.55 in the game.
        QCOMPARE(round.gameTime, 0.5 * speed);
    }

    void aLongGapFinishesTheRound()
    {
        LetterRainRound round = firstChoiceRound(D::medium, 0);
        // One huge step must still end at the landing that takes the last life and not carry
        // gameTime on to 1000.
        round.tick(1000);
        QCOMPARE(round.phase, Phase::finished);
        QCOMPARE(round.lives, 0);
        // The third letter, born at 2.6, lands at 7.6: the clock stops there.
        QCOMPARE(round.gameTime, 7.6);
        round.tick(2000);
        QCOMPARE(round.gameTime, 7.6);
    }

    void keys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("repeated");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("hits");
        // At 0.1 the only letter falling is A, so "a" hits it and "q" is a miss that still counts
        // as an attempt. Keys other than plain letters, and repeats of a held key, do not count at
        // all.
        QTest::newRow("lower-case hits the capital") << QStringLiteral("a") << false << 1 << 1;
        QTest::newRow("a letter not falling") << QStringLiteral("q") << false << 1 << 0;
        QTest::newRow("a digit") << QStringLiteral("5") << false << 0 << 0;
        QTest::newRow("an accented letter") << QStringLiteral("é") << false << 0 << 0;
        QTest::newRow("return") << QStringLiteral("\r\n") << false << 0 << 0;
        QTest::newRow("a held key") << QStringLiteral("a") << true << 0 << 0;
    }

    void keys()
    {
        QFETCH(QString, key);
        QFETCH(bool, repeated);
        QFETCH(int, attempts);
        QFETCH(int, hits);
        LetterRainRound round = firstChoiceRound(D::low, 0);
        const std::optional<LetterRainRound::Drop> hit = round.press(key, repeated, 0.1);
        QCOMPARE(round.attempts, attempts);
        QCOMPARE(round.hits, hits);
        QCOMPARE(hit.has_value(), hits == 1);
        // A wrong key costs accuracy but no life.
        QCOMPARE(round.lives, 3);
        QCOMPARE(round.drops.isEmpty(), hits == 1);
    }

    void pausedTimeNeverCounts()
    {
        LetterRainRound round = firstChoiceRound(D::low, 0);
        round.tick(4.0);
        round.pause();
        QVERIFY(!round.press(QStringLiteral("a"), false, 5));
        QCOMPARE(round.attempts, 0);
        round.tick(600);
        // Resuming sets a new starting point for the clock. The time from 4 to 604 is left out,
        // and the next half unit takes gameTime from 4.0 to 4.5.
        round.resume(604);
        QCOMPARE(round.phase, Phase::playing);
        QCOMPARE(round.gameTime, 4.0);
        round.tick(604.5);
        QCOMPARE(round.gameTime, 4.5);
    }

    void targets_data()
    {
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<int>("hits");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("met");
        // 20 of 25 is exactly 80 %, which is enough; 20 of 26 is about 77 %.
        QTest::newRow("medium at 80 %") << int(D::medium) << 20 << 25 << true;
        QTest::newRow("medium below 80 %") << int(D::medium) << 20 << 26 << false;
        // Every key was right here, so it is the number of hits that falls short of 30.
        QTest::newRow("high one short") << int(D::high) << 29 << 29 << false;
        QTest::newRow("high") << int(D::high) << 30 << 30 << true;
        QTest::newRow("never at low") << int(D::low) << 90 << 90 << false;
    }

    void targets()
    {
        QFETCH(int, difficulty);
        QFETCH(int, hits);
        QFETCH(int, attempts);
        QFETCH(bool, met);
        QCOMPARE(finished(D(difficulty), hits, attempts).isTargetMet(), met);
    }

    void randomPlayKeepsLettersAndLanesApart()
    {
        QRandomGenerator random = propertyRandom();
        for (D difficulty : allComputerDifficulties) {
            LetterRainRound round = LetterRainRound::start(difficulty, 0);
            double now = 0;
            while (round.phase != Phase::finished) {
                now += random.bounded(0.3);
                // Picks a letter that is on screen, so that hits really happen and free letters
                // and lanes for new drops.
                if (random.bounded(3) == 0 && !round.drops.isEmpty())
                    round.press(QString(round.drops[random.bounded(int(round.drops.size()))].letter.toLower()), false, now);
                else
                    round.tick(now);
                QSet<QChar> letters;
                QSet<int> lanes;
                for (const LetterRainRound::Drop &drop : round.drops) {
                    letters.insert(drop.letter);
                    lanes.insert(drop.lane);
                    QVERIFY(drop.lane >= 0 && drop.lane < 8);
                    QVERIFY(round.progress(drop) >= 0 && round.progress(drop) <= 1);
                }
                // A set drops duplicates, so equal sizes mean that no letter and no lane is in use
                // twice.
                QCOMPARE(letters.size(), round.drops.size());
                QCOMPARE(lanes.size(), round.drops.size());
                QVERIFY(round.drops.size() <= (difficulty == D::high ? 5 : 4));
                QVERIFY(round.hits <= round.attempts);
            }
        }
    }

    void settlingPaysAMetTargetOnce()
    {
        PuzzleStore store;
        TrainingStore &training = store.store();
        QCOMPARE(failureText([&] { training.settleLetterRain(LetterRainRound::start(D::medium, 0)); }),
                 QStringLiteral("请先完成本局字母雨。"));
        const LetterRainRound round = finished(D::medium, 22, 25);
        const qint64 prize = GameRewards::defaultPrize(MiniGameKind::letterRain()).medium;
        const GameRewardResult result = training.settleLetterRain(round);
        QCOMPARE(result, (GameRewardResult{prize, QString()}));
        // Settling the same round again gives the first result back, and the count below shows
        // that no second win was booked.
        QCOMPARE(training.settleLetterRain(round), result);
        QCOMPARE(store.winEvents("game_win:"), 1);
        QCOMPARE(store.events().first().note, QStringLiteral("字母雨 · 中难度达标"));
        QCOMPARE(training.letterRainBest(D::medium), 22);
        // 21 of 40 is about 53 %, below the target, and 21 hits do not replace the best of 22.
        QCOMPARE(training.settleLetterRain(finished(D::medium, 21, 40)),
                 (GameRewardResult{0, QStringLiteral("未达到本局目标")}));
        QCOMPARE(training.letterRainBest(D::medium), 22);
    }

    void practiceRoundsStoreTheirBestOnly()
    {
        PuzzleStore store;
        TrainingStore &training = store.store();
        // A round without a hit stores no best at all, so the key stays absent instead of holding
        // 0.
        QCOMPARE(training.settleLetterRain(finished(D::low, 0, 3)), (GameRewardResult{0, QStringLiteral("低难度练习")}));
        QVERIFY(!store.stored("letterRain.best.low"));
        // Low difficulty keeps a best count but never books a win, however good the round.
        training.settleLetterRain(finished(D::low, 7, 9));
        QCOMPARE(training.letterRainBest(D::low), 7);
        QCOMPARE(store.winEvents("game_win:"), 0);
    }
};

KIVORA_REGISTER_TEST(LetterRainTest)
#include "LetterRainTest.moc"
