/*
 * Runs typing rounds on simulated time and checks their state, counted seconds, key counts and
 * final result. The scripted tests install a ManualClock, build the round and let play() turn a
 * line of tokens into clock steps and calls on the round. The other timed tests start the round at
 * 0 and pass a clock reading with each call, so they need no script. Together they pin down the
 * rules that meet at the edges: a round ends at 180 s, 30 s without a key pauses it, and a held
 * key, a paste or too many keystrokes make it ineligible.
 */
#include "KivoraCore/Typing/PracticeRound.h"
#include "KivoraCore/Typing/TypingKeys.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/support/TestRegistry.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <functional>
#include <map>

using namespace kivora;

namespace {

using State = PracticeRound::State;

/// A key that no lesson ever expects.
const QString wrongKey = QStringLiteral("1");

// Names let the data tables show states as text. There is no default case, so a compiler can warn
// about a state added later; a value outside the cases gives a null string, which matches no row.
QString stateName(State state)
{
    switch (state) {
    case State::running: return QStringLiteral("running");
    case State::paused: return QStringLiteral("paused");
    case State::finished: return QStringLiteral("finished");
    }
    return {};
}

/// Plays a script against a round whose operations read the installed manual clock.
/// Tokens are "action[*count][@seconds]": let the seconds pass on an awake machine, then act,
/// `count` times. Actions: key (the expected key), wrong (a key never expected), repeat (the
/// expected key, auto-repeated), paste, pause, resume, tick (the ticker's update), and sleep
/// (the machine sleeps for the seconds and its wall clock is set a day back; nothing else).
void play(const QString &script, PracticeRound &round, ManualClock &clock)
{
    // For "key*20@2" the groups capture "key", "20" and "2"; count and seconds may each be left
    // out.
    static const QRegularExpression tokenForm(QStringLiteral(R"(^(\w+)(?:\*(\d+))?(?:@([\d.]+))?$)"));
    // The lambdas refer to the round and ask for the expected key when they run, so "key*20"
    // follows the sequence instead of repeating one key.
    const std::map<QString, std::function<void()>> actions{
        {"key", [&] { round.input(round.expectedKey(), false); }},
        {"wrong", [&] { round.input(wrongKey, false); }},
        {"repeat", [&] { round.input(round.expectedKey(), true); }},
        {"paste", [&] { round.markPaste(); }},
        {"pause", [&] { round.pause(); }},
        {"resume", [&] { round.resume(); }},
        {"tick", [&] { round.update(); }},
    };
    for (const QString &token : script.split(u' ', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = tokenForm.match(token);
        // On failure this leaves play() only, which is why the caller asks currentTestFailed()
        // before comparing anything.
        QVERIFY2(match.hasMatch(), qPrintable(token));
        const QString action = match.captured(1);
        const int count = match.hasCaptured(2) ? match.captured(2).toInt() : 1;
        const double seconds = match.hasCaptured(3) ? match.captured(3).toDouble() : 0.0;
        for (int i = 0; i < count; ++i) {
            // Handled ahead of the map because sleeping calls nothing on the round and must not go
            // through advance(), which stands for time passing on an awake machine.
            if (action == u"sleep") {
                clock.sleep(seconds);
                clock.setWallTime(clock.wallTime() - 86400);
                continue;
            }
            QVERIFY2(actions.contains(action), qPrintable(action));
            // Time passes before the action and again for each repetition, so the first key of
            // "key*100@2" falls at 2 s and the 90th at 180 s.
            clock.advance(seconds);
            actions.at(action)();
        }
    }
}

/// Types keys one second apart with the explicit clock reading of the round's own time line.
void typeAll(PracticeRound &round, const QStringList &keys, double &now)
{
    // The reading is passed by reference, so a second call carries on from the first. Steps of 1 s
    // stay well below the 30 s that would pause the round.
    for (const QString &key : keys) {
        now += 1;
        round.input(key, false, now);
    }
}

/// Whether `text` is the patterns, each used once, run together in some order.
bool isConcatenationOf(const QString &text, QStringList patterns)
{
    // Text and patterns must run out together; text left over means a mismatch.
    if (patterns.isEmpty())
        return text.isEmpty();
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        if (!text.startsWith(patterns[i]))
            continue;
        // A match is only tried, not settled, since one pattern may begin another. With "ab" and
        // "abc", the text "abcab" fails after taking "ab" first and succeeds after taking "abc".
        QStringList rest = patterns;
        rest.removeAt(i);
        if (isConcatenationOf(text.mid(patterns[i].size()), rest))
            return true;
    }
    return false;
}

} // namespace

class PracticeRoundTest : public QObject {
    Q_OBJECT

private slots:
    void scriptedRounds_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("state");
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<int>("correct");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<bool>("eligible");   // the last three only for finished rounds
        QTest::addColumn<bool>("passed");
        QTest::addColumn<double>("accuracy");

        const QString none;
        const QString longPause = QStringLiteral("停顿超过 30 秒");
        const QString repeated = QStringLiteral("检测到长按连发");
        const QString pasted = QStringLiteral("检测到粘贴");

        // Keys every 2 s: 89 are counted; the one at 180 s ends the round uncounted.
        QTest::newRow("steady typing passes")
            << 1 << "key*100@2" << "finished" << 180.0 << 89 << 89 << none << true << true << 1.0;
        // The four wrong keys take the first 8 s, and 85 right ones follow from 10 s to 178 s.
        // 85/89 is about 0.955, just over the 0.95 needed; one more wrong key gives 0.944 in the
        // next row.
        QTest::newRow("85 of 89 correct passes")
            << 1 << "wrong*4@2 key*96@2" << "finished" << 180.0 << 85 << 89 << none << true << true << 85.0 / 89;
        QTest::newRow("84 of 89 correct fails")
            << 1 << "wrong*5@2 key*95@2" << "finished" << 180.0 << 84 << 89 << none << true << false << 84.0 / 89;
        // Keys at 4 s to 176 s make 44, or 14.7 a minute against a target of 20.
        QTest::newRow("too slow for the target speed")
            << 1 << "key*50@4" << "finished" << 180.0 << 44 << 44 << none << true << false << 1.0;
        // The repeats move the time on to 61.5 s without being counted. From there 59 keys fit,
        // the last at 179.5 s, which makes 30 + 59 = 89. The next comes at 181.5 s and ends the
        // round, with the elapsed time held at 180.
        QTest::newRow("held key repeats are not counted and spoil the round")
            << 1 << "key*30@2 repeat*3@0.5 key*100@2" << "finished" << 180.0 << 89 << 89 << repeated << false
            << false << 1.0;
        // 40 s pass without a key: 30 of them count; the late key pauses the round uncounted.
        QTest::newRow("long pause resumed still spoils the round")
            << 1 << "key*20@2 key@40 resume@5 key*100@2" << "finished" << 180.0 << 74 << 74 << longPause
            << false << false << 1.0;
        // The 10 s before the pause count and the 100 s in it do not, so typing goes on from 50 s.
        // 64 more keys fit before 180 s, and 20 + 64 = 84.
        QTest::newRow("short pause resumed still counts")
            << 1 << "key*20@2 pause@10 resume@100 key*100@2" << "finished" << 180.0 << 84 << 84 << none << true
            << true << 1.0;
        QTest::newRow("paste spoils the round")
            << 1 << "key*30@2 paste key*100@2" << "finished" << 180.0 << 89 << 89 << pasted << false << false
            << 1.0;
        // The 1440th key falls at exactly 180 s and ends the round uncounted. Steps of 0.125 s add
        // up without rounding error in binary. Too many keystrokes make the round ineligible but
        // set no message.
        QTest::newRow("1439 keystrokes are too fast")
            << 1 << "key*1500@0.125" << "finished" << 180.0 << 1439 << 1439 << none << false << false << 1.0;
        // 1166 keys take 145.75 s, then 34 keys a second apart reach 179.75 s: 1200 in all. One
        // more fast key in the next row gives 1201, so the limit itself is still allowed.
        QTest::newRow("1200 keystrokes are eligible")
            << 1 << "key*1166@0.125 key*100@1" << "finished" << 180.0 << 1200 << 1200 << none << true << true
            << 1.0;
        QTest::newRow("1201 keystrokes are not")
            << 1 << "key*1167@0.125 key*100@1" << "finished" << 180.0 << 1201 << 1201 << none << false << false
            << 1.0;
        // The tick comes at 200 s, 40 s after the last key. The round end at 180 s was reached
        // before the pause limit at 190 s, so the round finishes instead of pausing.
        QTest::newRow("ticker finishes at 180 s")
            << 1 << "key*20@8 tick@40" << "finished" << 180.0 << 20 << 20 << none << true << false << 1.0;
        QTest::newRow("pause at 180 s finishes")
            << 1 << "key*89@2 pause@2" << "finished" << 180.0 << 89 << 89 << none << true << true << 1.0;
        QTest::newRow("sleep and a wall-clock change add no time")
            << 1 << "key*20@2 sleep@3600 key*100@2" << "finished" << 180.0 << 89 << 89 << none << true << true
            << 1.0;
        // 143 keys in three minutes are 47.7 a minute, above the 40 that level 5 asks for; the
        // next row's 119 stay just below it.
        QTest::newRow("level 5 at 47.7 a minute passes")
            << 5 << "key*150@1.25" << "finished" << 180.0 << 143 << 143 << none << true << true << 1.0;
        QTest::newRow("level 5 at 39.7 a minute fails")
            << 5 << "key*200@1.5" << "finished" << 180.0 << 119 << 119 << none << true << false << 1.0;
        QTest::newRow("first key after 31 s pauses uncounted")
            << 1 << "key@31" << "paused" << 30.0 << 0 << 0 << longPause << false << false << 0.0;
        // The limit is inclusive: at 2 + 30 = 32 s the key pauses the round and is not counted
        // itself.
        QTest::newRow("key exactly 30 s after the last pauses")
            << 1 << "key@2 key@30" << "paused" << 32.0 << 1 << 1 << longPause << false << false << 0.0;
        QTest::newRow("key 29.9 s after the last counts")
            << 1 << "key@2 key@29.9" << "running" << 31.9 << 2 << 2 << none << false << false << 0.0;
        // The first tick comes 29 s after the key and changes nothing; the second makes it 30 and
        // pauses the round at 35 s.
        QTest::newRow("ticker pauses once 30 s have passed")
            << 1 << "key@5 tick@29 tick@1" << "paused" << 35.0 << 1 << 1 << longPause << false << false << 0.0;
        QTest::newRow("pause 30 s after the last key is a long pause")
            << 1 << "key@5 pause@30" << "paused" << 35.0 << 1 << 1 << longPause << false << false << 0.0;
        // The elapsed time stays at 5 + 1 = 6 s, and the missing message shows that neither the
        // repeat nor the paste spoiled the round.
        QTest::newRow("a paused round ignores keys, pastes and ticks")
            << 1 << "key@5 pause@1 key*3@1 repeat@1 paste tick@100" << "paused" << 6.0 << 1 << 1 << none << false
            << false << 0.0;
    }
    void scriptedRounds()
    {
        QFETCH(int, level);
        QFETCH(QString, script);
        QFETCH(QString, state);
        QFETCH(double, elapsed);
        QFETCH(int, correct);
        QFETCH(int, attempts);
        QFETCH(QString, message);
        QFETCH(bool, eligible);
        QFETCH(bool, passed);
        QFETCH(double, accuracy);

        ManualClock clock;
        // Must come before the round, whose constructor reads the clock when no start is given.
        // Locals are destroyed in reverse order, so the clock itself goes last.
        const ScopedClock installed(clock);
        PracticeRound round(Lesson::all()[level - 1].adapted(1));
        play(script, round, clock);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(stateName(round.state()), state);
        // QCOMPARE allows doubles a tiny relative difference, which sums such as 2 + 29.9 need.
        QCOMPARE(round.elapsed(), elapsed);
        QCOMPARE(round.correct(), correct);
        QCOMPARE(round.attempts(), attempts);
        QCOMPARE(round.eligibilityMessage().value_or(QString()), message);

        const std::optional<RoundResult> result = round.result();
        QCOMPARE(result.has_value(), round.state() == State::finished);
        if (!result)
            return;
        QCOMPARE(result->id, round.id());
        QCOMPARE(result->level, level);
        QCOMPARE(result->correct, correct);
        QCOMPARE(result->attempts, attempts);
        QCOMPARE(result->eligible, eligible);
        QCOMPARE(result->passed(), passed);
        QCOMPARE(result->accuracy(), accuracy);
    }

    void startsAtTheClocksUptime()
    {
        // The three arguments differ, so a round that started from another reading than the uptime
        // would be noticed.
        ManualClock clock(5e8, 4321.5, 9999);
        const ScopedClock installed(clock);
        const PracticeRound round(Lesson::all().first());
        QCOMPARE(round.state(), State::running);
        QCOMPARE(round.lastUpdate(), 4321.5);
        QCOMPARE(round.lastInput(), 4321.5);
        QCOMPARE(round.elapsed(), 0.0);
        QCOMPARE(round.eligibilityMessage(), std::nullopt);
        QVERIFY(!round.id().isNull());
        QVERIFY(round.id() != PracticeRound(Lesson::all().first()).id());
    }

    void sequenceJoinsTheShuffledPatterns_data()
    {
        QTest::addColumn<int>("level");
        for (int level = 1; level <= 5; ++level)
            QTest::addRow("level %d", level) << level;
    }
    void sequenceJoinsTheShuffledPatterns()
    {
        QFETCH(int, level);
        const Lesson lesson = Lesson::all()[level - 1].adapted(3);
        const QString text = PracticeRound(lesson, 0).sequence().join(QString());
        // Graded words are separated by spaces, so they can be split and sorted. The last space is
        // cut off first, or the split would add an empty word. Other lessons run their patterns
        // together without a separator and need the search in isConcatenationOf.
        if (lesson.id == Lesson::gradedLessonID) {
            QVERIFY(text.endsWith(u' '));
            QStringList words = text.chopped(1).split(u' ');
            QStringList patterns = lesson.patterns;
            words.sort();
            patterns.sort();
            QCOMPARE(words, patterns);
        } else {
            QVERIFY2(isConcatenationOf(text, lesson.patterns), qPrintable(text));
        }
    }

    void patternOrderIsShuffled()
    {
        QSet<QString> orders;
        for (int i = 0; i < 20; ++i)
            orders.insert(PracticeRound(Lesson::all()[3], 0).sequence().join(QString()));
        QVERIFY(orders.size() > 1); // nine patterns: 362,880 orders
    }

    void wrongKeysCountWithoutMovingOn()
    {
        PracticeRound round(Lesson::all().first(), 0);
        const QString expected = round.expectedKey();
        const QStringList upcoming = round.upcoming(8);
        round.input(wrongKey, false, 1);
        round.input(expected.toUpper(), false, 2);
        QCOMPARE(round.attempts(), 2);
        QCOMPARE(round.correct(), 0);
        QCOMPARE(round.expectedKey(), expected);
        QCOMPARE(round.upcoming(8), upcoming);
        // Wrong keys lower the accuracy but, unlike a held key or a paste, leave no message.
        QCOMPARE(round.eligibilityMessage(), std::nullopt);
    }

    // The graded lesson ends every word with a space, the last included, and the sequence
    // starts over after it.
    void sequenceStartsOverAfterItsLastKey()
    {
        PracticeRound round(Lesson::all().last().adapted(1), 0);
        const QStringList sequence = round.sequence();
        QCOMPARE(sequence.last(), QStringLiteral(" "));
        QCOMPARE(round.upcoming(0), QStringList());
        QCOMPARE(round.upcoming(8), sequence.first(8));

        double now = 0;
        // Grade 1 has 42 letters and 12 spaces, so all 54 keys take 54 s and the round is still
        // running when the sequence starts over.
        typeAll(round, sequence.first(sequence.size() - 3), now);
        QCOMPARE(round.expectedKey(), sequence[sequence.size() - 3]);
        // With three keys left, the eight upcoming ones are those three and the first five of the
        // next pass.
        QCOMPARE(round.upcoming(8), sequence.last(3) + sequence.first(5));

        typeAll(round, sequence.last(3), now);
        QCOMPARE(round.correct(), sequence.size());
        QCOMPARE(round.expectedKey(), sequence.first());
        QCOMPARE(round.upcoming(8), sequence.first(8));
    }

    void aFinishedRoundIsFinal()
    {
        PracticeRound round(Lesson::all().first(), 0);
        for (double now = 20; now <= 160; now += 20)
            round.input(round.expectedKey(), false, now);
        // The last key came at 160 s, so this is also 30 s without a key, yet the round ended
        // earlier, at 180 s. The last update keeps the reading 190 while the elapsed time stops at
        // 180.
        round.update(190);
        QCOMPARE(round.state(), State::finished);
        // The optional may be dereferenced because the state check above leaves the test unless
        // the round is finished.
        const RoundResult result = *round.result();

        round.resume(200);
        round.input(round.expectedKey(), false, 201);
        round.input(round.expectedKey(), true, 202);
        round.markPaste();
        round.pause(203);
        round.update(300);
        QCOMPARE(round.state(), State::finished);
        QCOMPARE(round.elapsed(), 180.0);
        QCOMPARE(round.lastUpdate(), 190.0);
        QCOMPARE(*round.result(), result);
        QVERIFY(result.eligible);
        QCOMPARE(result.correct, 8);
    }

    void resumeOnlyRestartsAPausedRound()
    {
        PracticeRound round(Lesson::all().first(), 0);
        round.input(round.expectedKey(), false, 5);
        round.resume(20); // running: ignored, so the last key still dates from 5 s
        // 35 s is 30 s after the key but only 15 s after the ignored resume. Had the resume
        // restarted the wait, the round would still be running.
        round.update(35);
        QCOMPARE(round.state(), State::paused);
        QCOMPARE(round.elapsed(), 35.0);
        QCOMPARE(round.eligibilityMessage(), PracticeRound::longPauseMessage);
        QCOMPARE(round.result(), std::nullopt);
    }
};

KIVORA_REGISTER_TEST(PracticeRoundTest)
#include "PracticeRoundTest.moc"
