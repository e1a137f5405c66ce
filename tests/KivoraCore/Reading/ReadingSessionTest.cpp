/*
 * Drives a ReadingSession through introduction, typing, quiz and result, and on to the next
 * section. The session keeps only progress, so the calls that type, answer or finish are handed
 * the work or segment it belongs to. Typing calls also take the clock reading as a number, which
 * lets the tests work out active seconds exactly. The later tests set fields directly to check
 * points, consistency with a work, and the JSON round trip.
 */
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "KivoraCore/Reading/ReadingSession.h"
#include "tests/KivoraCore/Reading/ReadingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <limits>

using namespace kivora;
using namespace kivora::testing;

namespace {

/// A session of `work` typing its first section, clock started at 100.
ReadingSession typing(const ReadingWork &work, bool inputMethod = false, qint64 practiceLength = 300)
{
    // The session is still in its introduction after this; beginTyping has to follow before
    // letters or committed text count.
    ReadingSession session = ReadingSession::create(work, inputMethod, practiceLength);
    session.beginTyping(100);
    return session;
}

/// A Chinese work of one section of `characters` Han characters (all 一, pinyin yi).
ReadingWork hanWork(int characters)
{
    // Each character needs its own pinyin entry, so both lists are built with the same length.
    return work(QStringLiteral("han"), ReadingKind::saying,
                {chineseSegment(QString(characters, QChar(0x4E00)), QStringList(characters, QStringLiteral("yī")))});
}

} // namespace

class ReadingSessionTest : public QObject {
    Q_OBJECT

private slots:
    void creation_data()
    {
        // The kind travels as an int and is cast back to the enum in creation().
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("askedInputMethod");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("inputMethod");
        QTest::addColumn<qint64>("practiceLength");
        QTest::addColumn<bool>("bonus");
        // Two rules meet in this row: an English kind refuses the input method even when asked for
        // it, and a length of 10 is raised to the minimum of 30.
        QTest::newRow("English asked for input method") << int(ReadingKind::grammar) << true << qint64(10) << false << qint64(30) << false;
        QTest::newRow("idiom in input method") << int(ReadingKind::idiom) << true << qint64(30) << true << qint64(30) << true;
        QTest::newRow("classical by letters") << int(ReadingKind::classical) << false << qint64(31) << false << qint64(31) << true;
        QTest::newRow("poem") << int(ReadingKind::poem) << false << qint64(180) << false << qint64(180) << true;
        // A length of 1000 is cut to 300. Lengths within 30 to 300, such as 31 or 180, pass
        // unchanged.
        QTest::newRow("story") << int(ReadingKind::story) << false << qint64(1000) << false << qint64(300) << true;
        QTest::newRow("saying") << int(ReadingKind::saying) << true << qint64(60) << true << qint64(60) << false;
        QTest::newRow("daily Chinese") << int(ReadingKind::dailyChinese) << false << qint64(60) << false << qint64(60) << false;
    }

    void creation()
    {
        QFETCH(int, kind);
        QFETCH(bool, askedInputMethod);
        QFETCH(qint64, length);
        // The segment is the same English one in each row, so the outcome can depend only on the
        // kind, not on the text.
        const ReadingWork chosen = work(QStringLiteral("w"), ReadingKind(kind), {englishSegment(QStringLiteral("a"))});
        const ReadingSession session = ReadingSession::create(chosen, askedInputMethod, length);
        QTEST(session.usesInputMethod(), "inputMethod");
        // This field and the bonus flag are optional, so the dereference relies on create having
        // filled them in.
        QTEST(*session.practiceLength, "practiceLength");
        QTEST(*session.hasCompletionBonus, "bonus");
        QCOMPARE(session.phase, ReadingPhase::introduction);
        QCOMPARE(session.workID, QStringLiteral("w"));
    }

    void clockCountsAtMostThirtySecondsAfterAKey()
    {
        const ReadingWork chosen = proverb(QStringLiteral("p"), QStringLiteral("abcdef"));
        ReadingSession session = typing(chosen);
        // The clock started at 100, so this key brings the active time to 10 s; the tick at 125
        // adds 15 more.
        QVERIFY(session.typeLetter(QStringLiteral("a"), false, chosen.segments[0], 110));
        session.tick(125);
        QCOMPARE(session.seconds, 25.0);
        QVERIFY(session.lastTick);
        // The last key was at 110, so time counts until 140. From the tick at 125 that adds 15 s,
        // not 25, giving 40, and passing the limit pauses the session.
        session.tick(150);
        QCOMPARE(session.seconds, 40.0);
        QVERIFY(session.isPaused());
        // While paused even the right letter is refused, and it is not counted as an attempt.
        QVERIFY(!session.typeLetter(QStringLiteral("b"), false, chosen.segments[0], 151));
        QCOMPARE(session.position, 1);
        QCOMPARE(session.attempts, 1);
        // Typing has to be resumed before a key is accepted again. Position and attempts carry on
        // from where they were.
        session.beginTyping(200);
        QVERIFY(session.typeLetter(QStringLiteral("b"), false, chosen.segments[0], 201));
    }

    void pauseCountsUpToTheIdleLimit()
    {
        const ReadingWork chosen = proverb(QStringLiteral("p"), QStringLiteral("abcdef"));
        ReadingSession session = typing(chosen);
        session.lastKey = 200;
        session.lastTick = 210;
        session.seconds = 0;
        // Time counts until 200 + 30 = 230. The stretch up to 210 was already counted, so the
        // pause adds 20 s, not 90.
        session.pause(300);
        QCOMPARE(session.seconds, 20.0);
        QVERIFY(session.isPaused());
    }

    void letterTyping()
    {
        const ReadingWork chosen = work(QStringLiteral("p"), ReadingKind::proverb, {englishSegment(QStringLiteral("aBc"), 2)});
        const ReadingSegment &segment = chosen.segments[0];
        ReadingSession session = typing(chosen);
        // A wrong letter costs an attempt but does not move the position.
        QVERIFY(!session.typeLetter(QStringLiteral("x"), false, segment, 101));
        QCOMPARE(session.attempts, 1);
        QCOMPARE(session.position, 0);
        // With the flag set, even the expected letter is refused. It marks the session as
        // disqualified and leaves the attempts at 1.
        QVERIFY(!session.typeLetter(QStringLiteral("a"), true, segment, 102));
        QCOMPARE(session.disqualified, true);
        QCOMPARE(session.attempts, 1);
        QVERIFY(session.typeLetter(QStringLiteral("a"), false, segment, 103));
        QVERIFY(!session.typeLetter(QStringLiteral("b"), false, segment, 104)); // letter case counts
        QVERIFY(session.typeLetter(QStringLiteral("B"), false, segment, 105));
        QVERIFY(session.typeLetter(QStringLiteral("c"), false, segment, 106));
        // The last letter opens the quiz by itself and stops the clock. The answers start as one
        // empty slot per question, here two.
        QCOMPARE(session.phase, ReadingPhase::quiz);
        QVERIFY(!session.lastTick);
        QCOMPARE(session.answers, (QList<std::optional<qint64>>{std::nullopt, std::nullopt}));
    }

    void pinyinLettersAreTyped()
    {
        const ReadingWork chosen = mountainIdiom();
        ReadingSession session = typing(chosen);
        double at = 100;
        // The time rises before each call, so the first key is at 100.5 and the last at 104, well
        // within the idle limit.
        for (const QChar letter : QStringLiteral("shanshui"))
            QVERIFY(session.typeLetter(QString(letter), false, chosen.segments[0], at += 0.5));
        QCOMPARE(session.phase, ReadingPhase::quiz);
        // The position counts pinyin letters here, not Han characters.
        QCOMPARE(session.position, 8);
    }

    void committedTextMovesWindowByWindow()
    {
        const ReadingWork chosen = hanWork(250);
        const ReadingSegment &segment = chosen.segments[0];
        // A practice length of 120 splits the 250 characters into windows of 120, 120 and 10, and
        // each commit is compared with the current window only.
        ReadingSession session = typing(chosen, true, 120);
        session.submitCommitted(QString(120, QChar(0x4E00)), segment, 101);
        QCOMPARE(session.position, 120);
        QCOMPARE(session.matched, 120);
        // Two characters too many or wrong in the second window: with equal costs the
        // comparison prefers a substitution at the end and counts the leading one as extra.
        session.submitCommitted(QStringLiteral("二") + QString(119, QChar(0x4E00)) + QStringLiteral("三"), segment, 102);
        // The commit has 121 characters for a window of 120. The 119 matches bring matched to 120
        // + 119 = 239, and attempts count everything entered: 120 + 121 = 241. The extra character
        // is marked at 120, where the window starts, and the substitution at 239, its last place.
        QCOMPARE(session.position, 240);
        QCOMPARE(session.matched, 239);
        QCOMPARE(session.attempts, 241);
        QCOMPARE(session.differences.value_or(QList<qint64>()), (QList<qint64>{120, 239}));
        QCOMPARE(session.extras, 1);
        // Ten characters are still open, so finishing a window does not start the quiz; only the
        // end of the section does.
        QCOMPARE(session.phase, ReadingPhase::typing);
        session.submitCommitted(QString(10, QChar(0x4E00)), segment, 103);
        QCOMPARE(session.position, 250);
        QCOMPARE(session.phase, ReadingPhase::quiz);
    }

    void committedTextThatCannotCountIsIgnored_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("white space only") << QStringLiteral(" \n ");
        // For 250 characters the limit is 2 * 250 + 32 = 532, so 533 is the first length to be
        // refused.
        QTest::newRow("longer than twice the section plus 32") << QString(2 * 250 + 33, QChar(0x4E00));
    }

    void committedTextThatCannotCountIsIgnored()
    {
        QFETCH(QString, text);
        const ReadingWork chosen = hanWork(250);
        ReadingSession session = typing(chosen, true, 120);
        // A copy taken before the commit, so the counters can be shown to be untouched instead of
        // compared with fixed numbers.
        const ReadingSession before = session;
        session.submitCommitted(text, chosen.segments[0], 101);
        QCOMPARE(session.position, before.position);
        QCOMPARE(session.attempts, before.attempts);
        QCOMPARE(session.matched, before.matched);
    }

    void pasteDisqualifiesOnlyWhileTyping()
    {
        ReadingSession session = ReadingSession::create(mountainIdiom(), true, 60);
        // Still in the introduction, where a paste has no effect.
        session.notePaste();
        QVERIFY(!session.disqualified);
        session.beginTyping(1);
        // A pause stops the clock but does not leave the typing phase, so the paste that follows
        // still disqualifies.
        session.pause(2);
        session.notePaste();
        QCOMPARE(session.disqualified, true);
    }

    void eligibility_data()
    {
        QTest::addColumn<qint64>("keys");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("eligible");
        // 120 keys in 20 s are 360 a minute and still count; 140 keys are 420 and do not. The
        // speed limit lies between them.
        QTest::newRow("360 a minute") << qint64(120) << 20.0 << true;
        QTest::newRow("420 a minute") << qint64(140) << 20.0 << false;
        // Without active time there is no speed to judge, and the score is not eligible.
        QTest::newRow("no active time") << qint64(3) << 0.0 << false;
    }

    void eligibility()
    {
        QFETCH(qint64, keys);
        QFETCH(double, seconds);
        const ReadingWork chosen = proverb(QStringLiteral("p"), QStringLiteral("abc"));
        ReadingSession session = typing(chosen);
        // The whole text has to be typed first, because the answer and finishSection below need
        // the quiz phase.
        for (const QChar letter : QStringLiteral("abc"))
            session.typeLetter(QString(letter), false, chosen.segments[0], 100.1);
        // Overwrites what the typing recorded with the values of the row, just before the score is
        // made from them.
        session.attempts = keys;
        session.seconds = seconds;
        // The choice comes first and the question index second. Choice 1 is accepted as an answer
        // but is wrong, so the section can finish with no right answers.
        session.answer(1, 0, chosen.segments[0]);
        session.finishSection(chosen);
        QCOMPARE(session.scores.size(), 1);
        QTEST(*session.scores[0].eligible, "eligible");
        // Stays at the three letters of the text, although attempts was set to 120 or more in two
        // of the rows.
        QCOMPARE(session.scores[0].correct, 3);
        QCOMPARE(session.scores[0].rightAnswers, 0);
    }

    void finishingNeedsEveryAnswerAndEndsTheLastSection()
    {
        const ReadingWork chosen = work(QStringLiteral("p"), ReadingKind::poem,
                                        {englishSegment(QStringLiteral("a"), 2), englishSegment(QStringLiteral("b"))});
        ReadingSession session = typing(chosen);
        session.typeLetter(QStringLiteral("a"), false, chosen.segments[0], 101);
        session.answer(0, 0, chosen.segments[0]);
        // The second question is still open, so this call leaves the session in the quiz.
        session.finishSection(chosen);
        QCOMPARE(session.phase, ReadingPhase::quiz);
        // A choice out of range is dropped and the slot stays empty, so the next finishSection is
        // refused as well.
        session.answer(5, 1, chosen.segments[0]); // no such choice
        session.finishSection(chosen);
        QCOMPARE(session.phase, ReadingPhase::quiz);
        // A valid but wrong choice. It is enough to finish, and only question 0 ends up in
        // correctQuizIndices.
        session.answer(2, 1, chosen.segments[0]);
        session.disqualified = true;
        session.finishSection(chosen);
        QCOMPARE(session.phase, ReadingPhase::result);
        QCOMPARE(session.scores[0].correctQuizIndices, (QList<qint64>{0}));
        QCOMPARE(session.scores[0].eligible, false);
        // Another section follows, so the work as a whole is not finished yet.
        QVERIFY(!session.finishedAt);

        // Disqualification belongs to one section. Moving on clears it and begins again at the
        // introduction, so beginTyping is needed once more.
        session.nextSection(chosen);
        QCOMPARE(session.segmentIndex, 1);
        QVERIFY(!session.disqualified);
        QCOMPARE(session.phase, ReadingPhase::introduction);
        session.beginTyping(200);
        session.typeLetter(QStringLiteral("b"), false, chosen.segments[1], 201);
        session.answer(0, 0, chosen.segments[1]);
        session.finishSection(chosen);
        // The end of the last section sets both fields to the same moment.
        QCOMPARE(session.finishedAt, session.updatedAt);
        const ReadingSession finished = session;
        // After the last section there is nowhere to go. The call must change nothing, which the
        // comparison of the whole session checks.
        session.nextSection(chosen);
        QCOMPARE(session, finished);
    }

    void readingPoints()
    {
        ReadingSession session = ReadingSession::create(proverb(QStringLiteral("p")), false, 60);
        session.scores = {ReadingScore{true, Date(1), 19, 19, 10, {}, std::nullopt, 0},
                          ReadingScore{true, Date(2), 22, 22, 10, {}, std::nullopt, 0}};
        // Scores alone earn nothing until the work has a finish time.
        QCOMPARE(session.readingPoints(), 0);
        session.finishedAt = Date(3);
        // The total of 3 fits one point per ten characters, rounded down for each score: 1 + 2.
        // Rounding only the sum of 41 would give 4.
        QCOMPARE(session.readingPoints(), 3);
    }

    void consistency_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("attempts");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("answerCount");
        QTest::addColumn<bool>("consistent");
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("fresh") << int(ReadingPhase::introduction) << qint64(0) << qint64(0) << 0.0 << 0 << true;
        // The introduction comes before any typing, so a position above 0 contradicts it.
        QTest::newRow("introduction at 1") << int(ReadingPhase::introduction) << qint64(1) << qint64(1) << 0.0 << 0 << false;
        QTest::newRow("typing midway") << int(ReadingPhase::typing) << qint64(2) << qint64(2) << 1.0 << 0 << true;
        // The last letter moves a session on to the quiz, so position 3 of a three-letter text
        // cannot still be typing.
        QTest::newRow("typing at the end") << int(ReadingPhase::typing) << qint64(3) << qint64(3) << 1.0 << 0 << false;
        // Each step forward takes at least one attempt, so attempts may exceed the position but
        // not fall below it.
        QTest::newRow("fewer attempts than position") << int(ReadingPhase::typing) << qint64(2) << qint64(1) << 1.0 << 0 << false;
        QTest::newRow("quiz") << int(ReadingPhase::quiz) << qint64(3) << qint64(3) << 1.0 << 1 << true;
        QTest::newRow("quiz with answers missing") << int(ReadingPhase::quiz) << qint64(3) << qint64(3) << 1.0 << 0 << false;
        QTest::newRow("negative seconds") << int(ReadingPhase::typing) << qint64(1) << qint64(1) << -1.0 << 0 << false;
        // Infinity would pass a test for negative values, so it has a row of its own.
        QTest::newRow("infinite seconds") << int(ReadingPhase::typing) << qint64(1) << qint64(1) << infinity << 0 << false;
        // Everything matches the quiz row except the phase. A result needs a stored score, and
        // this session has none.
        QTest::newRow("result without score") << int(ReadingPhase::result) << qint64(3) << qint64(3) << 1.0 << 1 << false;
    }

    void consistency()
    {
        QFETCH(int, phase);
        QFETCH(qint64, position);
        QFETCH(qint64, attempts);
        QFETCH(double, seconds);
        QFETCH(int, answerCount);
        const ReadingWork chosen = proverb(QStringLiteral("p"), QStringLiteral("abc"));
        ReadingSession session = ReadingSession::create(chosen, false, 60);
        session.phase = ReadingPhase(phase);
        session.position = position;
        session.attempts = attempts;
        session.seconds = seconds;
        // Creates that many unanswered slots. The work has one question, so 1 is the right count
        // once the quiz has begun.
        session.answers = QList<std::optional<qint64>>(answerCount);
        QTEST(session.isConsistent(chosen), "consistent");
        // The text is the same and only the id differs, so a session must never pass as consistent
        // with another work, whatever its row.
        QVERIFY(!session.isConsistent(proverb(QStringLiteral("other"), QStringLiteral("abc"))));
    }

    void jsonKeepsStoredFieldsOnly()
    {
        const ReadingWork chosen = proverb(QStringLiteral("p"), QStringLiteral("abc"));
        ReadingSession session = typing(chosen);
        session.typeLetter(QStringLiteral("a"), false, chosen.segments[0], 101);
        const QJsonObject json = session.toJson().toObject();
        // lastTick and lastKey are set at this point but are left out because they only serve the
        // running clock. The other names stand for optional state that one correct letter has not
        // brought about.
        for (const char *absent : {"differences", "extras", "disqualified", "matched", "finishedAt", "lastTick", "lastKey"})
            QVERIFY2(!json.contains(QLatin1String(absent)), absent);
        const ReadingSession back = ReadingSession::fromJson(json);
        // With no clock reading restored, a decoded session is paused and needs beginTyping before
        // it takes letters.
        QVERIFY(back.isPaused());
        // Equality covers the clock fields too, so they are cleared in the copy before it is
        // compared.
        ReadingSession expected = session;
        expected.lastTick.reset();
        expected.lastKey.reset();
        QCOMPARE(back, expected);

        session.phase = ReadingPhase::quiz;
        // An unanswered question must be written as null, not left out, or the answer 1 would
        // slide from the second question to the first.
        session.answers = {std::nullopt, 1};
        QCOMPARE(session.toJson().toObject().value(QStringLiteral("answers")).toArray(),
                 (QJsonArray{QJsonValue::Null, 1}));
        // A phase name that is not known makes decoding throw instead of falling back to some
        // default phase.
        QJsonObject unknownPhase = json;
        unknownPhase.insert(QStringLiteral("phase"), QStringLiteral("reading"));
        QVERIFY_THROWS_EXCEPTION(DecodingError, ReadingSession::fromJson(unknownPhase));
    }
};

KIVORA_REGISTER_TEST(ReadingSessionTest)
#include "ReadingSessionTest.moc"
