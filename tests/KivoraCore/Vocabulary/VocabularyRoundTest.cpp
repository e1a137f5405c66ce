/*
 * Checks how the store builds, resumes, changes and merges vocabulary rounds, against a real
 * database in a VocabularyFixture. Past answers are put in through the history import, which lets
 * a test choose their date and stage freely; rounds in play go through startOrResume, then the
 * cards, then the answers. That order matters, because hints are refused until the cards are seen.
 * Each test builds its own fixture, so none sees the rounds of another.
 */
#include "tests/KivoraCore/Vocabulary/VocabularyTestSupport.h"
#include "tests/support/StandardMetaTypes.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

/// Stores answers for `ids` on `day` as the store would have, in a round of their own.
void seedAnswers(VocabularyFixture &fixture, const QStringList &ids, Date date, bool correct, std::optional<qint64> stage)
{
    VocabularyHistory history;
    VocabularyRound round;
    // A new id for each call keeps two seeded rounds from being merged on import. Its form is that
    // of the store's own ids: upper case, without braces.
    round.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    round.sequence = 1;
    round.grade = 9; // a grade of its own, so that it never is the latest round of grade 1
    for (const QString &id : ids) {
        round.questions.append({id, VocabularyQuestion::Kind::spelling, {}, std::nullopt});
        // The family day is derived from `date` by the reward rules, so the moment and the day of
        // an answer cannot disagree.
        history.attempts.append({round.id, id, date, RewardRules().familyDay(date), id, correct, stage,
                                 false, 0, 5});
    }
    // Appended after the loop because the list takes a copy; questions added to `round` later
    // would be lost.
    history.rounds.append(round);
    fixture.write([&](Database &database) { VocabularyStore::importHistory(database, history); });
}

// The upper end is left out: wordIDs(0, 3) gives words 0, 1 and 2.
QStringList wordIDs(int from, int to)
{
    QStringList ids;
    for (int n = from; n < to; ++n)
        ids.append(vocabularyWord(n).id());
    return ids;
}

} // namespace

class VocabularyRoundTest : public QObject {
    Q_OBJECT

private slots:
    // With twelve new words the round stops at ten. No word has been seen before, so each question
    // has its card.
    void firstRoundOfNewWords()
    {
        VocabularyFixture fixture;
        const VocabularySession session = *fixture.start(noonOfMarch(10));
        QCOMPARE(session.round.sequence, 1);
        // A UUID without braces has 32 hex digits and 4 hyphens.
        QCOMPARE(session.round.id.size(), 36);
        QCOMPARE(session.round.id, session.round.id.toUpper());
        QCOMPARE(session.round.questions.size(), 10);
        QCOMPARE(session.round.cards.size(), 10);
        // Compared as sets, since cards and questions need not come in the same order.
        QCOMPARE(QSet<QString>(session.round.cards.begin(), session.round.cards.end()),
                 VocabularyFixture::questionWords(session));
        QCOMPARE(session.round.cardsSeen, 0);
        QVERIFY(session.answers.isEmpty());
        for (const VocabularyQuestion &question : session.round.questions)
            QVERIFY(question.kind == VocabularyQuestion::Kind::listen || question.kind == VocabularyQuestion::Kind::meaning);
    }

    // Three due review words and many new ones: 3 + 7; eight review and two new: 4 + 2 + 4.
    void reviewAndNewWordsMix()
    {
        // Forty words leave plenty of new ones, so the three answered wrongly two days before
        // could easily be crowded out; all three must still be in the round.
        VocabularyFixture many(40);
        seedAnswers(many, wordIDs(0, 3), noonOfMarch(8), false, std::nullopt);
        const VocabularySession mixed = *many.start(noonOfMarch(10));
        QCOMPARE(mixed.round.questions.size(), 10);
        const QStringList review = wordIDs(0, 3);
        QVERIFY(VocabularyFixture::questionWords(mixed).contains(QSet<QString>(review.begin(), review.end())));

        // With ten words in all there is nothing to choose: the round is full only if review words
        // also take the places that new words cannot fill.
        VocabularyFixture few(10);
        seedAnswers(few, wordIDs(0, 8), noonOfMarch(8), false, std::nullopt);
        const VocabularySession filled = *few.start(noonOfMarch(10));
        const QStringList all = wordIDs(0, 10);
        QCOMPARE(VocabularyFixture::questionWords(filled), QSet<QString>(all.begin(), all.end()));
    }

    // A learned word comes back a day later as a question without a card; a seen word that
    // is not learned gets both.
    void learnedWordsAreQuizzedWithoutCards()
    {
        // Both words are due after two days. Word 0 has stage 1 and is only asked; word 1 was
        // answered wrongly and has no stage, so it is shown again first.
        VocabularyFixture fixture(2);
        seedAnswers(fixture, {vocabularyWord(0).id()}, noonOfMarch(8), true, 1);
        seedAnswers(fixture, {vocabularyWord(1).id()}, noonOfMarch(8), false, std::nullopt);
        const VocabularySession session = *fixture.start(noonOfMarch(10));
        QCOMPARE(session.round.cards, QStringList{vocabularyWord(1).id()});
        QCOMPARE(VocabularyFixture::questionWords(session).size(), 2);
    }

    void nothingDueGivesNoRound_data()
    {
        QTest::addColumn<int>("answeredDay");
        QTest::addColumn<int>("answeredHour");
        QTest::addColumn<std::optional<qint64>>("stage");
        QTest::addColumn<int>("askedDay");
        QTest::addColumn<int>("askedHour");
        QTest::addColumn<bool>("due");
        // Without a stage the calendar day decides, not the hours: eleven hours later on the same
        // day is too early, while thirteen hours that cross midnight are enough in the next row.
        QTest::newRow("answered today") << 10 << 9 << std::optional<qint64>() << 10 << 20 << false;
        QTest::newRow("answered yesterday") << 9 << 20 << std::optional<qint64>() << 10 << 9 << true;
        // At stage 1 a full 24 hours must pass. From 20:00 to 19:00 is 23 hours and not due; at
        // 20:00 exactly the word is due, so the limit itself counts.
        QTest::newRow("learned less than a day ago") << 9 << 20 << std::optional<qint64>(1) << 10 << 19 << false;
        QTest::newRow("learned a day ago") << 9 << 20 << std::optional<qint64>(1) << 10 << 20 << true;
        // Stage 2 ends the reviews: even nineteen days later the word does not come back.
        QTest::newRow("mastered") << 1 << 9 << std::optional<qint64>(2) << 20 << 9 << false;
    }

    void nothingDueGivesNoRound()
    {
        QFETCH(int, answeredDay);
        QFETCH(int, answeredHour);
        QFETCH(std::optional<qint64>, stage);
        QFETCH(int, askedDay);
        QFETCH(int, askedHour);
        QFETCH(bool, due);
        // With a single word that has already been answered, there is a round exactly when that
        // word is due.
        VocabularyFixture fixture(1);
        // Hours are taken in the family calendar, so the rows do not depend on the time zone of
        // the machine.
        const auto at = [](int day, int hour) {
            return Date::fromDateTime(QDateTime(QDate(2024, 3, day), QTime(hour, 0), RewardRules().familyCalendar()));
        };
        seedAnswers(fixture, {vocabularyWord(0).id()}, at(answeredDay, answeredHour), true, stage);
        QCOMPARE(fixture.start(at(askedDay, askedHour)).has_value(), due);
    }

    // An unfinished round is resumed on a later day as it was; a finished one is not.
    void unfinishedRoundIsResumed()
    {
        VocabularyFixture fixture;
        VocabularySession session = fixture.seeAllCards(*fixture.start(noonOfMarch(10)));
        session = fixture.answerRightly(session, noonOfMarch(10));
        // The whole session is compared, so the cards seen and the answer already given must
        // survive the night as well as the questions.
        QCOMPARE(*fixture.start(noonOfMarch(11)), session);

        VocabularyFixture finished;
        const VocabularySession played = finished.playRound(noonOfMarch(10));
        // Started at the same moment as the round just played: its ten words are not due again,
        // which leaves only words never asked.
        const VocabularySession next = *finished.start(noonOfMarch(10));
        QVERIFY(next.round.id != played.round.id);
        QCOMPARE(next.round.sequence, 2);
        QCOMPARE(next.round.questions.size(), 2); // the two words left of twelve
    }

    // Cards are studied strictly in order: a card out of turn and a repeated one change nothing.
    void cardsAreSeenInOrder()
    {
        VocabularyFixture fixture;
        const VocabularySession session = *fixture.start(noonOfMarch(10));
        // Goes through changeRound as a real change would and returns the stored session, so each
        // check below sees the effect of the earlier calls.
        const auto mark = [&](const QString &card) {
            return fixture.write([&](Database &database) {
                return VocabularyStore::changeRound(database, 1, session.round.id,
                                                    [&card](VocabularyRound &round, const VocabularySession &) {
                                                        round.markCardSeen(card);
                                                    });
            });
        };
        // cardsSeen is also the index of the next card in turn. At 0 only cards[0] counts; once it
        // is 1, cards[0] and cards[2] are both ignored and cards[1] moves it to 2.
        QCOMPARE(mark(session.round.cards[2]).round.cardsSeen, 0);
        QCOMPARE(mark(session.round.cards[0]).round.cardsSeen, 1);
        QCOMPARE(mark(session.round.cards[0]).round.cardsSeen, 1);
        QCOMPARE(mark(session.round.cards[2]).round.cardsSeen, 1);
        QCOMPARE(mark(session.round.cards[1]).round.cardsSeen, 2);
    }

    void hintsAndStaleRounds()
    {
        VocabularyFixture fixture;
        const VocabularySession session = *fixture.start(noonOfMarch(10));
        const QString first = session.round.questions[0].wordID;
        const auto hint = [&](const QString &roundID, const QString &wordID) {
            return fixture.write([&](Database &database) {
                return VocabularyStore::changeRound(database, 1, roundID,
                                                    [&wordID](VocabularyRound &round, const VocabularySession &current) {
                                                        round.useHint(wordID, current);
                                                    });
            });
        };
        // No card has been seen yet, so even the first question takes no hint.
        QCOMPARE(failureOf([&] { hint(session.round.id, first); }), QStringLiteral("题目已更新。"));
        const VocabularySession studied = fixture.seeAllCards(session);
        // With the cards done, the first question is the current one; a hint for the second is
        // refused as out of date.
        QCOMPARE(failureOf([&] { hint(session.round.id, session.round.questions[1].wordID); }),
                 QStringLiteral("题目已更新。"));
        // The list holds this one word, which also shows that the two refused calls left nothing
        // behind.
        QCOMPARE(hint(session.round.id, first).round.hints, QStringList{first});
        // A wrong round id gets a different message, because changeRound turns it down before
        // useHint is reached.
        QCOMPARE(failureOf([&] { hint(QStringLiteral("OTHER"), first); }), QStringLiteral("请重新进入当前年级练习。"));
        QCOMPARE(studied.round.cardsSeen, 10);
    }

    // Opening a word on the shelf helps its question only while it is unanswered.
    void lookupMarksUnansweredQuestions()
    {
        VocabularyFixture fixture;
        VocabularySession session = fixture.seeAllCards(*fixture.start(noonOfMarch(10)));
        const QString answered = session.round.questions[0].wordID;
        // After one answer the current question is number 1, so number 5 is still ahead. A lookup
        // marks any unanswered question, whereas useHint takes only the current one.
        const QString pending = session.round.questions[5].wordID;
        session = fixture.answerRightly(session, noonOfMarch(10));
        for (const QString &id : {answered, pending, QStringLiteral("notinround")})
            fixture.write([&](Database &database) { VocabularyStore::noteLookup(database, 1, id); });
        // Read back from the database, so the check covers what was stored and not the session
        // held here.
        const VocabularyRound stored = *fixture.store->read(
            [](Database &database) { return VocabularyStore::latestRound(database, 1); });
        QCOMPARE(stored.hints, QStringList{pending});
    }

    void sequenceSpansGradesAndTiesGoToTheLargerID()
    {
        VocabularyFixture fixture;
        fixture.start(noonOfMarch(10), 1);
        // Word 50 lies outside the fixture's twelve and is moved to grade 2, so this grade has
        // exactly one word.
        QList<VocabularyWord> gradeTwo{vocabularyWord(50)};
        gradeTwo[0].grade = 2;
        // Calls the store directly because fixture.start() would pass the grade-1 words.
        const VocabularySession second = *fixture.write([&](Database &database) {
            return VocabularyStore::startOrResume(database, 2, noonOfMarch(10), gradeTwo, fixture.catalog);
        });
        // The first round of grade 2 still gets number 2: the counter is shared by all grades.
        QCOMPARE(second.round.sequence, 2);

        VocabularyRound a = second.round;
        a.id = QStringLiteral("00000000-0000-0000-0000-00000000000A");
        VocabularyRound b = a;
        b.id = QStringLiteral("00000000-0000-0000-0000-00000000000B");
        // 7 is above the 2 of the stored round, so that one is out of the running and the tie is
        // between these two alone.
        b.sequence = a.sequence = 7;
        // The larger id is listed first; if the last row written simply won, `a` would come out
        // and the test would fail.
        fixture.write([&](Database &database) { VocabularyStore::importHistory(database, {{b, a}, {}}); });
        QCOMPARE(fixture.store->read([](Database &database) { return VocabularyStore::latestRound(database, 2); })->id,
                 b.id);
    }

    // Importing merges rounds (larger cardsSeen, union of hints), skips repeated answers and
    // stages, and a second import of the same history changes nothing.
    void importMergesAndIsRepeatable()
    {
        VocabularyFixture fixture;
        VocabularySession session = fixture.seeAllCards(*fixture.start(noonOfMarch(10)));
        session = fixture.answerRightly(session, noonOfMarch(10));
        const QString firstWord = session.answers[0].wordID;
        fixture.write([&](Database &database) { VocabularyStore::noteLookup(database, 1, session.round.questions[3].wordID); });
        const VocabularyHistory before = fixture.store->readVocabularyHistory();

        VocabularyHistory incoming;
        // The same round as an earlier state from elsewhere: fewer cards seen and a foreign hint.
        // The merge must keep the larger count, 10 against 1, and both hints.
        VocabularyRound older = session.round;
        older.cardsSeen = 1;
        older.hints = {QStringLiteral("fromelsewhere")};
        incoming.rounds.append(older);
        // The same word and stage under another round id. It is not an exact repeat, yet it must
        // be skipped, or one step of learning would count twice.
        VocabularyAttempt repeatedStage = session.answers[0];
        repeatedStage.roundID = QStringLiteral("ANOTHER-ROUND");
        // The round of the skipped answer is still imported, which is why two rounds are expected
        // below though the answers stay the same.
        incoming.rounds.append({QStringLiteral("ANOTHER-ROUND"), 1, 9, {}, {}, 0, {}});
        incoming.attempts = {session.answers[0], repeatedStage};

        // The second pass meets its own results, so the same checks prove that importing again
        // adds no hint, answer or round.
        for (int pass = 0; pass < 2; ++pass) {
            fixture.write([&](Database &database) { TrainingStore::importVocabularyRounds(incoming, database); });
            const VocabularyHistory after = fixture.store->readVocabularyHistory();
            QCOMPARE(after.attempts, before.attempts);
            QCOMPARE(after.rounds[0].cardsSeen, 10);
            QCOMPARE(QSet<QString>(after.rounds[0].hints.begin(), after.rounds[0].hints.end()),
                     (QSet<QString>{session.round.questions[3].wordID, QStringLiteral("fromelsewhere")}));
            QCOMPARE(after.rounds.size(), 2);
        }
        QCOMPARE(VocabularyHistory::fromJson(before.toJson()), before);
        QVERIFY(!firstWord.isEmpty());
    }
};

KIVORA_REGISTER_TEST(VocabularyRoundTest)
#include "VocabularyRoundTest.moc"
