/*
 * Plays vocabulary rounds against a fixture's store and checks what an answer leaves behind: its
 * correctness, stage, count, seconds and stars, the ledger events and the overview. A round has a
 * fixed order that the tests follow: start it, see its cards, then answer the current question,
 * taking the returned session into the next step. A session is a value, so an older one does not
 * show later answers. The clock is passed in as a moment in March, which lets a test step over a
 * day without waiting.
 */
#include "KivoraCore/Wallet/RewardState.h"
#include "tests/KivoraCore/Vocabulary/VocabularyTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

/// A wrong answer for the current question: another choice, or a typed non-word.
QString wrongResponse(const VocabularySession &session, const QHash<QString, VocabularyWord> &catalog)
{
    // The round must still have an open question, as the result is dereferenced unchecked.
    const VocabularyQuestion question = *session.currentQuestion();
    // Choices are compared with the answer this question expects, which is worked out from the
    // catalogue's card for the word.
    const QString right = question.answer(catalog.value(question.wordID));
    for (const QString &choice : question.choices) {
        if (choice != right)
            return choice;
    }
    return question.choices.isEmpty() ? QStringLiteral("zzz") : QString();
}

// Lists the stars in answer order, so that comparing the whole list checks which answer paid as
// well as how much was paid.
QList<qint64> starsOf(const VocabularySession &session)
{
    QList<qint64> stars;
    for (const VocabularyAttempt &attempt : session.answers)
        stars.append(attempt.stars);
    return stars;
}

} // namespace

class VocabularyAnswerTest : public QObject {
    Q_OBJECT

private slots:
    // Every fifth counted answer pays a batch into the signed ledger, once.
    void fifthCountedAnswerPaysABatch()
    {
        VocabularyFixture fixture;
        const VocabularySession played = fixture.playRound(noonOfMarch(10));
        // The fifth and the tenth answer carry the star themselves; the four before each carry 0.
        // The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        QCOMPARE(starsOf(played), (QList<qint64>{0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
        for (const VocabularyAttempt &attempt : played.answers) {
            QVERIFY(attempt.correct);
            QVERIFY(attempt.counted);
            QCOMPARE(attempt.stage, 1);
            // The day stored is the family day that the reward rules derive from the moment, so
            // the test asks the same rules instead of writing a date down.
            QCOMPARE(attempt.day, RewardRules().familyDay(noonOfMarch(10)));
        }
        QStringList batchIDs;
        for (const WalletEvent &event : fixture.ledger()) {
            // Other kinds of ledger event are passed over, so the test does not depend on what
            // else the fixture's wallet holds.
            if (event.kind == WalletEvent::Kind::vocabulary) {
                batchIDs.append(event.id);
                QCOMPARE(event.stars, 1);
                QCOMPARE(event.note, QStringLiteral("背单词 · 累计 5 次有效答对"));
            }
        }
        // Batches are numbered from 1 in the order they are paid. Comparing the full list would
        // also show a batch paid twice or a third one.
        QCOMPARE(batchIDs, (QStringList{QStringLiteral("vocabulary:batch:1"), QStringLiteral("vocabulary:batch:2")}));
        const VocabularyOverview overview = fixture.overview(noonOfMarch(10));
        // Ten counted answers are two full batches, so the countdown to the next star stands at 5
        // again, not at 0.
        QCOMPARE(overview.remaining, 5);
        QCOMPARE(overview.earnedToday, 2);
        QCOMPARE(overview.learned, 10);
    }

    void rejectedAnswers()
    {
        VocabularyFixture fixture;
        // No card has been seen yet, which the first refusal below depends on.
        const VocabularySession fresh = *fixture.start(noonOfMarch(10));
        const QString current = fresh.currentQuestion()->wordID;
        // Calls the store directly, because the cases need a round or word that does not match the
        // session. It returns the message of the failure.
        const auto answerWord = [&](const QString &roundID, const QString &wordID,
                                    const QString &response) {
            return failureOf([&] {
                fixture.write([&](Database &database) {
                    return VocabularyStore::answer(database, 1, roundID, fixture.catalog.value(wordID), response, 3,
                                                   noonOfMarch(10));
                });
            });
        };
        const QString right = fresh.currentQuestion()->answer(fixture.catalog.value(current));
        // Even the right answer to the current question is refused while the cards are unseen.
        QCOMPARE(answerWord(fresh.round.id, current, right), QStringLiteral("请完成当前词卡和题目。"));
        const VocabularySession studied = fixture.seeAllCards(fresh);
        QCOMPARE(answerWord(QStringLiteral("OLD"), current, right), QStringLiteral("练习已更新。"));
        // The second question's word is refused while the first is open: questions are answered in
        // their order.
        QCOMPARE(answerWord(studied.round.id, studied.round.questions[1].wordID, right),
                 QStringLiteral("请完成当前词卡和题目。"));
        QCOMPARE(answerWord(studied.round.id, current, QStringLiteral(" \n ")), QStringLiteral("请提交有效的答案。"));
        // Grade-1 questions are choices: only an offered choice is an answer.
        QCOMPARE(answerWord(studied.round.id, current, QStringLiteral("不是选项")),
                 QStringLiteral("请提交有效的答案。"));
        // The refusals above stored no attempt.
        QCOMPARE(fixture.store->readVocabularyHistory().attempts.size(), 0);
    }

    // A typed answer of 120 characters is judged, one of 121 refused.
    void longestTypedAnswer()
    {
        VocabularyFixture fixture;
        VocabularySession session = fixture.seeAllCards(*fixture.start(noonOfMarch(10)));
        // The fixture's questions offer choices, where a long text would be refused for not being
        // one of them. Making them spelling questions leaves the length as the deciding rule.
        for (VocabularyQuestion &question : session.round.questions)
            question = {question.wordID, VocabularyQuestion::Kind::spelling, {}, std::nullopt};
        fixture.write([&](Database &database) {
            // The stored round is given the same questions as the session in memory, so that both
            // describe one round.
            database.execute(QStringLiteral("UPDATE vocabularyRound SET questions=? WHERE id=?"),
                             {QString::fromUtf8(Json::serialize(Json::encode(session.round.questions))), session.round.id});
        });
        // This refusal must come first: the single answer found after the next call then also
        // proves that the overlong one was not stored.
        QCOMPARE(failureOf([&] { fixture.answer(session, QString(121, u'a'), noonOfMarch(10)); }),
                 QStringLiteral("请提交有效的答案。"));
        const VocabularySession judged = fixture.answer(session, QString(120, u'a'), noonOfMarch(10));
        QCOMPARE(judged.answers.size(), 1);
        QVERIFY(!judged.answers[0].correct);
        // A wrong answer has no stage at all, which is different from a stage of 0.
        QVERIFY(!judged.answers[0].stage);
        QVERIFY(!judged.answers[0].counted);
    }

    void secondsAreClampedAndRepeatsIgnored()
    {
        VocabularyFixture fixture;
        VocabularySession session = fixture.seeAllCards(*fixture.start(noonOfMarch(10)));
        const VocabularyQuestion first = *session.currentQuestion();
        const QString right = first.answer(fixture.catalog.value(first.wordID));
        // Negative time is stored as 0, and the 600 seconds of the next answer as 180, the upper
        // limit. Both answers are accepted all the same.
        session = fixture.answer(session, right, noonOfMarch(10), -5);
        QCOMPARE(session.answers[0].seconds, 0);
        session = fixture.answer(session, wrongResponse(session, fixture.catalog), noonOfMarch(10), 600);
        QCOMPARE(session.answers[1].seconds, 180);
        QVERIFY(!session.answers[1].correct);
        // The same word again, as a double click would send it: nothing more is stored.
        const VocabularySession again = fixture.write([&](Database &database) {
            // This question is already closed and a second one answered after it, yet the call
            // returns the session as it stands and does not fail as it would for a word still to
            // come. The 9 seconds sent differ from the 0 stored, so overwriting the first attempt
            // would change it.
            return VocabularyStore::answer(database, 1, session.round.id, fixture.catalog.value(first.wordID), right, 9,
                                           noonOfMarch(10));
        });
        QCOMPARE(again, session);
    }

    // A helped answer is right but earns neither a stage nor a count.
    void hintedAnswerDoesNotCount()
    {
        VocabularyFixture fixture;
        VocabularySession session = fixture.seeAllCards(*fixture.start(noonOfMarch(10)));
        const QString wordID = session.currentQuestion()->wordID;
        session = fixture.write([&](Database &database) {
            // The hint has to be in the stored round before the answer arrives, since that is when
            // stage and count are decided.
            return VocabularyStore::changeRound(database, 1, session.round.id,
                                                [&wordID](VocabularyRound &round, const VocabularySession &current) {
                                                    round.useHint(wordID, current);
                                                });
        });
        session = fixture.answerRightly(session, noonOfMarch(10));
        QVERIFY(session.answers[0].correct);
        QVERIFY(!session.answers[0].stage);
        QVERIFY(!session.answers[0].counted);
        // The word is marked for practice although its answer was right, and the way to the next
        // star is still the full 5.
        QVERIFY(fixture.overview(noonOfMarch(10)).progress.value(wordID).needsPractice);
        QCOMPARE(fixture.overview(noonOfMarch(10)).remaining, 5);
    }

    // A learned word's right answer a day later masters it; counted answers of several
    // days add up toward the next batch.
    void secondStageADayLater()
    {
        VocabularyFixture fixture(10);
        fixture.playRound(noonOfMarch(10));
        // One round leaves nothing to start an hour later; the same words come back a day after
        // they were learned.
        QVERIFY(!fixture.start(noonOfMarch(10).addingSeconds(3600)));
        const VocabularySession review = fixture.seeAllCards(*fixture.start(noonOfMarch(11)));
        // A review round goes straight to its questions, without word cards.
        QVERIFY(review.round.cards.isEmpty());
        VocabularySession session = review;
        while (session.currentQuestion())
            session = fixture.answerRightly(session, noonOfMarch(11));
        for (const VocabularyAttempt &attempt : session.answers)
            QCOMPARE(attempt.stage, 2);
        // The first day ended on 10 counted answers, so the fifth here is the 15th overall and the
        // tenth the 20th.
        QCOMPARE(starsOf(session), (QList<qint64>{0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
        const VocabularyOverview overview = fixture.overview(noonOfMarch(12));
        QVERIFY(!overview.canStart);
        // Another day on, nothing is due: words at stage 2 do not return as those at stage 1 did.
        QCOMPARE(overview.due, 0);
    }

    // With the wallet marked damaged a right answer still learns the word but counts for
    // nothing, and the overview says why.
    void damagedWalletStopsCounting()
    {
        VocabularyFixture fixture;
        // The mark is set before the round begins, so it covers the answer from the start.
        fixture.write([](Database &database) {
            RewardState::markLocalWalletDamaged(true, QString(RewardState::Key::localWalletDamaged), database);
        });
        VocabularySession session = fixture.seeAllCards(*fixture.start(noonOfMarch(10)));
        session = fixture.answerRightly(session, noonOfMarch(10));
        // Learning and pay are separate: the stage rises to 1 while the answer stays uncounted.
        QCOMPARE(session.answers[0].stage, 1);
        QVERIFY(!session.answers[0].counted);
        const VocabularyOverview overview = fixture.overview(noonOfMarch(10));
        QCOMPARE(overview.rewardMessage, QStringLiteral("账本待家长恢复，仍可继续学习"));
        QCOMPARE(overview.award, 0);
        QCOMPARE(overview.earnedToday, 0);
        QVERIFY(overview.canStart);
    }

    void overviewOfAFreshChildAndOfWrongAnswers()
    {
        VocabularyFixture fixture;
        const VocabularyOverview empty = fixture.overview(noonOfMarch(10));
        QVERIFY(empty.progress.isEmpty());
        QCOMPARE(empty.learned, 0);
        QCOMPARE(empty.due, 0);
        QCOMPARE(empty.remaining, 5);
        QCOMPARE(empty.award, 1);
        // The message is absent, not empty, when nothing stands in the way of the reward.
        QCOMPARE(empty.rewardMessage, std::nullopt);
        QVERIFY(!empty.inProgress);
        QVERIFY(empty.canStart);

        VocabularySession session = fixture.seeAllCards(*fixture.start(noonOfMarch(10)));
        const QString wrongWord = session.currentQuestion()->wordID;
        // One wrong answer and seven right ones: the first five right ones complete a batch and
        // two go toward the next, which leaves 3. Two of the ten questions stay open, so the round
        // is still in progress.
        session = fixture.answer(session, wrongResponse(session, fixture.catalog), noonOfMarch(10));
        for (int i = 0; i < 7; ++i)
            session = fixture.answerRightly(session, noonOfMarch(10));
        const VocabularyOverview today = fixture.overview(noonOfMarch(10));
        QCOMPARE(today.remaining, 3);
        QVERIFY(today.inProgress);
        QVERIFY(today.progress.value(wrongWord).needsPractice);
        // The wrong word needs practice but is not due on the same day.
        QCOMPARE(today.due, 0);
        // A day later the wrong word is due at once, the learned ones 24 hours after learning.
        QCOMPARE(fixture.overview(noonOfMarch(11).addingSeconds(-3600)).due, 1);
        // Exactly 24 hours after learning already counts as due: seven learned words and the wrong
        // one make 8. The two unanswered words are not among them.
        QCOMPARE(fixture.overview(noonOfMarch(11)).due, 8);
    }
};

KIVORA_REGISTER_TEST(VocabularyAnswerTest)
#include "VocabularyAnswerTest.moc"
