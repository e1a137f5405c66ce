/*
 * Drives a real vocabulary page model against a fresh training database and compares what the page
 * reports with what the store holds. A fixture wires up a hand-moved clock, a fake voice, the
 * store and signal spies, then plays the window's part: the page only asks for a route, and
 * followMove hands that route back. A typical test starts a round, marks the cards seen, submits
 * answers and moves on with nextItem. Helpers work out right and wrong answers from the current
 * question, so they must run before the round is left. The last tests call the card text functions
 * directly.
 */
#include "Kivora/Vocabulary/VocabularyCardText.h"
#include "Kivora/Vocabulary/VocabularyPageModel.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Vocabulary/VocabularyCatalog.h"
#include "KivoraCore/Wallet/WalletLedger.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Foundation/JsonSerialization.h"
#include "tests/Kivora/DesignSystem/FakeSpeech.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivora;
using namespace kivora::testing;

namespace {

using Route = VocabularyPageModel::Route;
using Stage = VocabularyPageModel::Stage;
using Content = VocabularyPageModel::Content;

/// A signed-in child's vocabulary page on a fresh training database, its clocks held still.
struct VocabularyPageFixture {
    /// The page's voice: usable unless a test says otherwise; no speech engine is started.
    test::FakeSpeech speech;
    // Time moves only when a test calls advance, so answer seconds are exact. Members are built in
    // the order written here and destroyed in reverse, which keeps the clock alive for everything
    // below it.
    ManualClock clock{1773000000.0, 5000.0, 5000.0};
    // Refers to the clock above, so it has to be declared after it, and before the store and page
    // that run under it.
    ScopedClock installed{clock};
    TrainingFile file;
    // Opened from the file above. The reverse order of destruction ends the page first, then the
    // store, then the file.
    std::unique_ptr<TrainingStore> store = file.open();
    // The page's active check reads this flag at each call, so a test can sign the child out in
    // the middle of a round by setting it to false.
    bool signedIn = true;
    VocabularyPageModel page;
    // The spies take the page's address and so come after it. They start empty, before the
    // constructor body runs, and therefore also record signals sent during the set-up.
    QSignalSpy moves{&page, &VocabularyPageModel::navigateRequested};
    QSignalSpy walletChanges{&page, &VocabularyPageModel::walletChanged};

    explicit VocabularyPageFixture(int grade = 1, bool voice = true) : speech(voice)
    {
        // Nothing here calls load() directly: the figures a test reads right after construction
        // come from these setters alone.
        page.setStore(store.get());
        // Captures the fixture rather than the flag's present value, so the fixture has to stay
        // where it was built.
        page.setActiveCheck([this] { return signedIn; });
        page.setGrade(grade);
        page.setRoute(Route::RouteHome);
        page.setShown(true);
    }

    static const VocabularyCatalog &catalog()
    {
        // The static pointer keeps the shared catalogue alive until the program ends, so
        // references and word pointers taken from it stay valid in all tests.
        static const std::shared_ptr<const VocabularyCatalog> held = VocabularyCatalog::shared();
        return *held;
    }

    /// Follows the page's last route request, as the window's history does.
    void followMove()
    {
        // A failed check returns from this helper only; the calling test runs on with its route
        // unchanged. It also keeps takeLast from running on an empty list.
        QVERIFY(!moves.isEmpty());
        // Takes the request out of the spy, so a later moves.isEmpty() speaks only of requests
        // made since.
        const QList<QVariant> move = moves.takeLast();
        // The second argument carries the word id when the request is for a word page.
        page.setRoute(move.at(0).value<Route>(), move.at(1).toString());
    }

    void startRound()
    {
        // Begins a new round, or resumes the stored one if the grade has a round in progress. The
        // route changes only once the request is followed.
        page.startOrContinue();
        followMove();
    }

    void studyAllCards()
    {
        // Marking the last card moves the stage on to the first question, which ends the loop. The
        // child must be signed in: otherwise markCardSeen leaves the session as it is and the
        // stage would stay at Study for good.
        while (page.stage() == Stage::Study)
            page.markCardSeen();
    }

    // Needs a loaded round with a question still open, as both results are dereferenced unchecked.
    // The copy stays usable after the answer is submitted or the round is left.
    VocabularyQuestion currentQuestion() const { return *page.session()->currentQuestion(); }
    QString rightAnswer() const
    {
        const VocabularyQuestion question = currentQuestion();
        return question.answer(catalog().words.value(question.wordID));
    }
    // Returns the first choice that differs from the right answer: with 香蕉 and 苹果 on offer and 苹果
    // right, it gives 香蕉. A question to be typed has no choices, so the loop finds nothing and the
    // made-up word below is used.
    QString wrongAnswer() const
    {
        const VocabularyQuestion question = currentQuestion();
        for (const QString &choice : question.choices) {
            if (choice != rightAnswer())
                return choice;
        }
        return QStringLiteral("zzzz");
    }

    // Reads the database again instead of asking the page, so checks on it prove what was saved.
    VocabularyHistory history() const { return store->readVocabularyHistory(); }
};

// Each test that needs a page builds its own fixture, so no answers, tickets or clock time pass
// from one test to the next.
class VocabularyPageTest : public QObject {
    Q_OBJECT

private slots:
    void homeShowsTheGradesFigures()
    {
        VocabularyPageFixture fixture(2);
        QCOMPARE(fixture.page.content(), Content::ShowsHome);
        QCOMPARE(fixture.page.gradeTitle(), QStringLiteral("2 年级"));
        QCOMPARE(fixture.page.learned(), 0);
        // The target follows the grade: 80 words here for grade 2, 100 for grade 3 in the reload
        // test.
        QCOMPARE(fixture.page.target(), 80);
        QCOMPARE(fixture.page.learnedFraction(), 0.0);
        QVERIFY(fixture.page.canStart());
        QVERIFY(!fixture.page.inProgress());
        // Five counted answers make one ticket. With none counted yet, all five are still to go.
        QCOMPARE(fixture.page.ticketLine(), QStringLiteral("再有效答对 5 次，可领 1 张心愿券。"));
        QCOMPARE(fixture.page.errorText(), QString());
    }

    // The round from its first card to its summary: the study badges and buttons, a wrong
    // and a right answer with their feedback, the batch paid into the ledger, the summary.
    void aRoundRunsFromCardsToSummary()
    {
        VocabularyPageFixture fixture;
        fixture.startRound();
        QCOMPARE(fixture.page.route(), Route::RouteSession);
        QCOMPARE(fixture.page.content(), Content::ShowsRound);
        QCOMPARE(fixture.page.stage(), Stage::Study);
        const qsizetype cards = fixture.page.session()->round.cards.size();
        // With a single card the first button would already offer to start the check, and the
        // title test below would not hold.
        QVERIFY(cards >= 2);
        QCOMPARE(fixture.page.stageBadge(), QStringLiteral("先认一认 · 1 / %1").arg(cards));
        QCOMPARE(fixture.page.studyButtonTitle(), QStringLiteral("下一张词卡"));
        QCOMPARE(fixture.page.shownWord().value("id").toString(), fixture.page.session()->round.cards.first());
        // Starts at 1 because the first card is already showing: with 6 cards, five calls reach
        // the sixth and the stage is still Study. One more call, further down, starts the
        // questions.
        for (qsizetype card = 1; card < cards; ++card)
            fixture.page.markCardSeen();
        // One arg call fills both %1 places, giving for example 6 / 6.
        QCOMPARE(fixture.page.stageBadge(), QStringLiteral("先认一认 · %1 / %1").arg(cards));
        QCOMPARE(fixture.page.studyButtonTitle(), QStringLiteral("开始检测"));
        fixture.page.markCardSeen();
        QCOMPARE(fixture.page.stage(), Stage::Question);
        // The total is the number of cards again, as each card studied is asked once.
        QCOMPARE(fixture.page.stageBadge(), QStringLiteral("词汇检测 · 1 / %1").arg(cards));
        QVERIFY(fixture.page.clockRunning());

        // A wrong answer after 7 s: recorded with its seconds, shown with the response.
        fixture.clock.advance(7.6);
        // Fetched before submitting, while the question is still the current one.
        const QString wrong = fixture.wrongAnswer();
        fixture.page.submitAnswer(wrong);
        QCOMPARE(fixture.page.stage(), Stage::Feedback);
        QVERIFY(!fixture.page.feedbackCorrect());
        QCOMPARE(fixture.page.feedbackResponse(), wrong.trimmed());
        // The 7.6 seconds are cut to whole seconds, not rounded, which would give 8.
        QCOMPARE(fixture.page.feedback()->seconds, 7);
        QCOMPARE(fixture.page.progressMessage(), QStringLiteral("已加入复习，下一学习日再试。"));
        QCOMPARE(fixture.page.nextTitle(), QStringLiteral("下一题"));
        // The clock stands still while feedback is on screen, so reading it adds nothing to an
        // answer's time.
        QVERIFY(!fixture.page.clockRunning());
        // The signal comes even for this wrong answer, which earns nothing: it follows a recorded
        // answer, not a paid ticket.
        QCOMPARE(fixture.walletChanges.count(), 1);
        fixture.page.nextItem();
        QCOMPARE(fixture.page.stageBadge(), QStringLiteral("词汇检测 · 2 / %1").arg(cards));

        // Right answers: counted, the fifth pays a ticket.
        QStringList messages;
        // Each pass goes from question to feedback and back, so the condition sees either the next
        // question or, after the last one, the summary.
        while (fixture.page.stage() == Stage::Question) {
            fixture.page.setResponse(fixture.rightAnswer());
            // The added spaces must not turn a right answer into a wrong one, as the ends are
            // trimmed before judging.
            fixture.page.submitAnswer(QStringLiteral("  ") + fixture.rightAnswer() + QStringLiteral(" "));
            QVERIFY2(fixture.page.feedbackCorrect(), qPrintable(fixture.page.errorText()));
            messages << fixture.page.progressMessage();
            fixture.page.nextItem();
            // The text set at the start of the pass must be gone once the next item shows, or it
            // would stand in the new question's field.
            QCOMPARE(fixture.page.response(), QString());
        }
        // The earlier wrong answer did not count, so the first right one makes the total 1 and
        // leaves 4.
        QCOMPARE(messages.at(0), QStringLiteral("已累计 1 次，再有效答对 4 次可领券。"));
        // Index 4 is the fifth right answer, so the round must hold at least six cards: one missed
        // and five right.
        QCOMPARE(messages.at(4), QStringLiteral("已获得 1 张心愿券。"));
        QCOMPARE(fixture.page.stage(), Stage::Summary);
        // The first arg fills both %1 places and the second fills %2. With 10 cards and one miss
        // this reads 9 right of 10 and 9 counted.
        QCOMPARE(fixture.page.summaryCounts(),
                 QStringLiteral("答对 %1 / %2 词 · 有效累计 %1 次").arg(cards - 1).arg(cards));
        // Whole-number division: 9 right answers give 9 / 5 = 1 ticket, and the other 4 earn none
        // in this round.
        QCOMPARE(fixture.page.summaryTickets(), QStringLiteral("本轮获得 %1 张心愿券").arg((cards - 1) / 5));
        const QList<WalletEvent> ledger =
            fixture.store->read([](Database &database) { return WalletLedger::events(database); });
        // Exactly one event may bear the first batch's id; paying the same five answers twice
        // would make it 2.
        QCOMPARE(std::count_if(ledger.begin(), ledger.end(),
                               [](const WalletEvent &event) { return event.id == QStringLiteral("vocabulary:batch:1"); }),
                 1);

        // Like starting a round, finishing it asks for a route, which has to be followed before
        // the home shows.
        fixture.page.finishRound();
        fixture.followMove();
        QCOMPARE(fixture.page.content(), Content::ShowsHome);
        QVERIFY(!fixture.page.session());
        // One right answer is enough for a word to count as learned, so only the missed word is
        // absent. Being mastered takes more, as the shelf test shows.
        QCOMPARE(fixture.page.learned(), int(cards - 1));
    }

    // Time with the window inactive or the page hidden does not count toward an answer.
    void theQuestionClockSkipsInactiveTime()
    {
        VocabularyPageFixture fixture;
        fixture.startRound();
        // The question clock starts with the first question, so the time counted below begins
        // here.
        fixture.studyAllCards();
        fixture.clock.advance(4);
        fixture.page.setSceneActive(false);
        fixture.clock.advance(60);
        fixture.page.setSceneActive(true);
        fixture.clock.advance(3);
        fixture.page.setShown(false);
        fixture.clock.advance(100);
        fixture.page.setShown(true);
        // Going inactive and back with no time passing must neither lose the seconds gathered so
        // far nor add them twice.
        fixture.page.setSceneActive(false);
        fixture.page.setSceneActive(true);
        fixture.clock.advance(2);
        fixture.page.submitAnswer(fixture.rightAnswer());
        // 4 + 3 + 2 = 9: the 60 seconds inactive and the 100 seconds hidden are left out.
        QCOMPARE(fixture.page.feedback()->seconds, 9);
    }

    // Leaving the round drops it from the page only; "继续本轮练习" brings it back at the first
    // unanswered question, without the last feedback.
    void leavingTheRoundKeepsItStored()
    {
        VocabularyPageFixture fixture;
        fixture.startRound();
        fixture.studyAllCards();
        fixture.page.submitAnswer(fixture.rightAnswer());
        // Kept now because leaving for the home page clears the session.
        const QString roundID = fixture.page.session()->round.id;
        fixture.page.setRoute(Route::RouteHome);
        QVERIFY(!fixture.page.session());
        QVERIFY(!fixture.page.feedback());
        QVERIFY(fixture.page.inProgress());
        // A session route without a loaded round shows the home.
        fixture.page.setRoute(Route::RouteSession);
        QCOMPARE(fixture.page.content(), Content::ShowsHome);
        // A round is in progress in the store, so this call resumes it, as the unchanged id
        // proves.
        fixture.startRound();
        QCOMPARE(fixture.page.session()->round.id, roundID);
        // The cards are not shown a second time, and the one stored answer moves the round on to
        // its second question.
        QCOMPARE(fixture.page.stage(), Stage::Question);
        QCOMPARE(fixture.page.session()->answers.size(), 1);
    }

    void aHintedAnswerIsNotCounted()
    {
        VocabularyPageFixture fixture;
        fixture.startRound();
        fixture.studyAllCards();
        QVERIFY(!fixture.page.hinted());
        fixture.page.setResponse(QStringLiteral("typed"));
        fixture.page.useHint();
        QVERIFY(fixture.page.hinted());
        // Taking the hint must not wipe what the child has already typed, nor end the question.
        QCOMPARE(fixture.page.response(), QStringLiteral("typed"));
        QCOMPARE(fixture.page.stage(), Stage::Question);
        fixture.page.submitAnswer(fixture.rightAnswer());
        QVERIFY(fixture.page.feedbackCorrect());
        // Right but not counted: the answer brings no ticket nearer, and the word goes to review
        // just as a missed one does.
        QVERIFY(!fixture.page.feedback()->counted);
        QCOMPARE(fixture.page.progressMessage(), QStringLiteral("已加入复习，下一学习日再试。"));
    }

    // With the child signed out every action only says so and the store is left alone.
    void aSignedOutChildOnlyGetsTheMessage()
    {
        VocabularyPageFixture fixture;
        fixture.startRound();
        // A full copy, so that later changes to the page's session would show up in the
        // comparison.
        const VocabularySession before = *fixture.page.session();
        // Set only now, since starting the round needs an active child.
        fixture.signedIn = false;
        const QList<std::function<void()>> actions = {
            [&] { fixture.page.markCardSeen(); }, [&] { fixture.page.load(); },
            [&] { fixture.page.startOrContinue(); }, [&] { fixture.page.openWord(before.round.cards.first()); }};
        for (const auto &action : actions) {
            // Runs ahead of each action, so the session comparison below covers both calls.
            fixture.page.nextItem();
            action();
            QCOMPARE(fixture.page.errorText(), VocabularyPageModel::inactiveText);
            QCOMPARE(*fixture.page.session(), before);
        }
        // followMove already took the request that started the round; one found here would come
        // from a refused action.
        QVERIFY(fixture.moves.isEmpty());
        // The stored round shows that markCardSeen wrote nothing, beyond the page merely looking
        // unchanged.
        QCOMPARE(fixture.history().rounds.first().cardsSeen, 0);
    }

    // A grade without a list fails the overview: header and error line only; "重新载入"
    // after the grade is right brings the home.
    void aFailedLoadShowsTheErrorAndReloads()
    {
        VocabularyPageFixture fixture(12);
        QCOMPARE(fixture.page.content(), Content::ShowsNothing);
        QCOMPARE(fixture.page.errorText(), QStringLiteral("请选择有效的学习年级。"));
        fixture.page.setGrade(3);
        // No round was started, so there is none to finish; the call serves to bring the page back
        // to a loaded home with the error cleared.
        fixture.page.finishRound();
        QCOMPARE(fixture.page.content(), Content::ShowsHome);
        QCOMPARE(fixture.page.errorText(), QString());
        QCOMPARE(fixture.page.target(), 100);
    }

    // The shelf lists answered words of the grade in list order with their state and
    // narrows to words that need practice.
    void theShelfListsPractisedWords()
    {
        VocabularyPageFixture fixture;
        fixture.page.setRoute(Route::RouteShelf);
        QCOMPARE(fixture.page.content(), Content::ShowsShelf);
        QVERIFY(fixture.page.shelfRows().isEmpty());
        QCOMPARE(fixture.page.shelfEmptyText(), QStringLiteral("完成检测后，练过的词会收在这里。"));
        fixture.page.setMistakesOnly(true);
        QCOMPARE(fixture.page.shelfEmptyText(), QStringLiteral("暂时没有需要再练的词。"));
        // Cleared again, or the full list checked further down would hold only the missed word.
        fixture.page.setMistakesOnly(false);

        fixture.page.setRoute(Route::RouteHome);
        fixture.startRound();
        fixture.studyAllCards();
        const QString missed = fixture.currentQuestion().wordID;
        fixture.page.submitAnswer(fixture.wrongAnswer());
        fixture.page.nextItem();
        const QString known = fixture.currentQuestion().wordID;
        fixture.page.submitAnswer(fixture.rightAnswer());
        fixture.page.setRoute(Route::RouteShelf);

        // The expected order comes from the grade's list and not from the order of answering: if
        // the missed word stands third in the list and the known one first, the known one leads.
        QStringList listOrder;
        for (const VocabularyWord &word : *VocabularyPageFixture::catalog().gradeWords(1)) {
            if (word.id() == missed || word.id() == known)
                listOrder << word.id();
        }
        QStringList shown;
        for (const QVariant &row : fixture.page.shelfRows()) {
            shown << row.toMap().value("id").toString();
            // Not even the word answered correctly is mastered, since one right answer does not
            // suffice.
            QVERIFY(!row.toMap().value("mastered").toBool());
        }
        QCOMPARE(shown, listOrder);
        fixture.page.setMistakesOnly(true);
        QCOMPARE(fixture.page.shelfRows().size(), 1);
        QCOMPARE(fixture.page.shelfRows().first().toMap().value("id").toString(), missed);
    }

    // Opening a word that the round still asks marks it hinted there; a word route the
    // lists lack shows the shelf.
    void openingAWordNotesTheLookUp()
    {
        VocabularyPageFixture fixture;
        fixture.startRound();
        fixture.studyAllCards();
        // The last question is certain to be unanswered at this point. Its word id is read while
        // the round is still loaded.
        const QString later = fixture.page.session()->round.questions.last().wordID;
        const QString roundID = fixture.page.session()->round.id;
        fixture.page.setRoute(Route::RouteShelf);
        fixture.page.openWord(later);
        fixture.followMove();
        QCOMPARE(fixture.page.route(), Route::RouteWord);
        QCOMPARE(fixture.page.content(), Content::ShowsWordPage);
        QCOMPARE(fixture.page.shownWord().value("id").toString(), later);
        // The hint is written to the stored round although the child is on the shelf, so resuming
        // the round later will find it.
        QVERIFY(fixture.history().rounds.first().hints.contains(later));
        QCOMPARE(fixture.history().rounds.first().id, roundID);

        fixture.page.setRoute(Route::RouteWord, QStringLiteral("no-such-word"));
        QCOMPARE(fixture.page.content(), Content::ShowsShelf);
    }

    // Free practice is judged on the spot (ends trimmed, case ignored) and stored nowhere.
    void freePracticeJudgesWithoutRecording()
    {
        VocabularyPageFixture fixture;
        const VocabularyWord word = VocabularyPageFixture::catalog().gradeWords(1)->first();
        fixture.page.setRoute(Route::RouteWord, word.id());
        QVERIFY(!fixture.page.practising());
        // -1 means nothing has been judged, 1 a right answer and 0 a wrong one.
        QCOMPARE(fixture.page.practiceResult(), -1);
        // The second pass also proves that practice can start again after a result, and that the
        // new result replaces the old one.
        for (const bool right : {true, false}) {
            fixture.page.setResponse(QStringLiteral("left over"));
            fixture.page.startPractice();
            QVERIFY(fixture.page.practising());
            QCOMPARE(fixture.page.response(), QString());
            QCOMPARE(fixture.page.question().value("wordID").toString(), word.id());
            // The test does not choose the kind of practice question, so it works out the answer
            // from whichever card the page shows: the meaning, a single letter or the whole
            // spelling.
            const QString expected = [&] {
                const QVariantMap card = fixture.page.question();
                const QString kind = card.value("kind").toString();
                if (kind == QStringLiteral("listen") || kind == QStringLiteral("meaning"))
                    return word.meaning;
                // The gap mark takes the place of one letter, so its position in the prompt is
                // that letter's position in the spelling: a＿ple has it at 1, and apple has p
                // there.
                if (kind == QStringLiteral("letters"))
                    return QString(word.spelling.at(card.value("prompt").toString().indexOf(QStringLiteral("＿"))));
                return word.spelling;
            }();
            fixture.page.judgePractice(right ? QStringLiteral(" ") + expected.toUpper() + QStringLiteral("\n")
                                             : QStringLiteral("nothing like it"));
            QVERIFY(!fixture.page.practising());
            QCOMPARE(fixture.page.practiceResult(), right ? 1 : 0);
        }
        QVERIFY(fixture.history().attempts.isEmpty());
        // Recorded answers announce a wallet change even when wrong, so silence here confirms that
        // nothing was recorded.
        QVERIFY(fixture.walletChanges.isEmpty());
        // Leaving the word page ends the practice.
        fixture.page.setRoute(Route::RouteShelf);
        QCOMPARE(fixture.page.practiceResult(), -1);
    }

    void listeningQuestionsNeedAVoice_data()
    {
        QTest::addColumn<bool>("voice");
        QTest::newRow("read-aloud works") << true;
        QTest::newRow("no voice to hear") << false;
    }

    // A listening question is asked only when its word would be heard: without a voice the
    // child sees the spelling and chooses among the same meanings.
    void listeningQuestionsNeedAVoice()
    {
        QFETCH(bool, voice);
        VocabularyPageFixture fixture(1, voice);
        fixture.startRound();
        QList<VocabularyQuestion> questions = fixture.page.session()->round.questions;
        // Changes every question, so the first one asked is a listening question whatever the
        // round had drawn.
        for (VocabularyQuestion &question : questions)
            question.kind = VocabularyQuestion::Kind::listen;
        // Rewrites the stored round while the cards are still being studied, so that the page can
        // pick up the new kinds before its first question. The values are bound in order:
        // questions, then round id.
        fixture.store->write([&](Database &database) {
            database.execute(QStringLiteral("UPDATE vocabularyRound SET questions=? WHERE id=?"),
                             {QString::fromUtf8(Json::serialize(Json::encode(questions))), fixture.page.session()->round.id});
        });
        fixture.studyAllCards();
        QCOMPARE(fixture.page.stage(), Stage::Question);

        const QVariantMap card = fixture.page.question();
        const VocabularyWord word = VocabularyPageFixture::catalog().words.value(card.value("wordID").toString());
        // Without a voice the card turns into a meaning question, although the stored kind is
        // still listen.
        QCOMPARE(card.value("kind").toString(), voice ? QStringLiteral("listen") : QStringLiteral("meaning"));
        QCOMPARE(card.value("prompt").toString(), voice ? QStringLiteral("听发音，选词义") : word.spelling);
        // Empty without a voice, so the card offers nothing to play.
        QCOMPARE(card.value("speakText").toString(), voice ? word.spelling : QString());
        QCOMPARE(card.value("choices").toStringList(), fixture.currentQuestion().choices);
        // The meaning is the right answer in both rows, so the change of card does not change the
        // judging.
        fixture.page.submitAnswer(word.meaning);
        QVERIFY2(fixture.page.feedbackCorrect(), qPrintable(fixture.page.errorText()));
    }

    void questionCardsShowTheirKind_data()
    {
        QTest::addColumn<VocabularyQuestion::Kind>("kind");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("choosing");
        using K = VocabularyQuestion::Kind;
        QTest::newRow("listen") << K::listen << true << "" << "听发音，选词义" << "" << "填写单词" << true;
        QTest::newRow("listen without a voice") << K::listen << false << "选出正确的中文意思" << "apple" << "I like apples."
                                                << "填写单词" << true;
        // Same texts as the row above: a listening card without a voice reads just like a meaning
        // card.
        QTest::newRow("meaning") << K::meaning << true << "选出正确的中文意思" << "apple" << "I like apples." << "填写单词" << true;
        QTest::newRow("letters") << K::letters << true << "" << "a＿ple" << "填入缺少的字母 · 苹果" << "填写字母" << false;
        // The count in the detail comes from the spelling: apple has 5 letters.
        QTest::newRow("spelling") << K::spelling << true << "" << "苹果" << "写出对应词卡的英文 · 5 个字母" << "填写单词" << false;
        QTest::newRow("context") << K::context << true << "" << "I like ____s." << "我喜欢苹果。　·　目标词义：苹果" << "填写单词"
                                 << false;
    }

    void questionCardsShowTheirKind()
    {
        QFETCH(VocabularyQuestion::Kind, kind);
        QFETCH(bool, listening);
        const VocabularyWord apple{QStringLiteral("apple"), QStringLiteral("苹果"), QStringLiteral("I like apples."),
                                   QStringLiteral("我喜欢苹果。"), 1};
        VocabularyQuestion question;
        question.wordID = apple.id();
        question.kind = kind;
        // Only these two kinds are answered by choosing. The others keep an empty list, which is
        // what the last column expects.
        if (kind == VocabularyQuestion::Kind::listen || kind == VocabularyQuestion::Kind::meaning)
            question.choices = QStringList{QStringLiteral("香蕉"), QStringLiteral("苹果")};
        // Counted from 0, so 1 blanks the second letter: apple becomes a＿ple.
        if (kind == VocabularyQuestion::Kind::letters)
            question.gap = 1;
        const QVariantMap card = questionCardValue(question, apple, listening);
        QTEST(card.value("instruction").toString(), "instruction");
        QTEST(card.value("detail").toString(), "detail");
        QTEST(card.value("placeholder").toString(), "placeholder");
        QTEST(!card.value("choices").toStringList().isEmpty(), "choosing");
        if (kind != VocabularyQuestion::Kind::context)
            QTEST(card.value("prompt").toString(), "prompt");
        // The condition takes in both comparisons before the question mark: the spelling is spoken
        // only for a listening card with a working voice, and the text is empty in every other
        // row.
        QCOMPARE(card.value("speakText").toString(),
                 kind == VocabularyQuestion::Kind::listen && listening ? apple.spelling : QString());
    }

    void typedAnswersNeedMoreThanSpaces()
    {
        QVERIFY(!typedAnswerReady(QString()));
        QVERIFY(!typedAnswerReady(QStringLiteral(" \t  ")));
        QVERIFY(typedAnswerReady(QStringLiteral(" Apple ")));
        VocabularyPageFixture fixture;
        fixture.page.setResponse(QStringLiteral("   "));
        QVERIFY(!fixture.page.canSubmit());
    }

    void pictureNamesFollowTheTerm_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("name");
        QTest::newRow("hyphen") << "T-shirt" << "t-shirt";
        QTest::newRow("space") << "ice cream" << "ice-cream";
        QTest::newRow("apostrophe") << "o'clock" << "o-clock";
        QTest::newRow("sentence") << "I like apples." << "i-like-apples";
        // Each run of other characters becomes one hyphen, and none is left at the ends: the
        // apostrophe gives one, the blank-dash-dash-blank run gives one, and the closing marks
        // vanish.
        QTest::newRow("runs and ends") << "  Don't -- stop!! " << "don-t-stop";
        // Accented letters and digits are kept as they are; only the case is lowered.
        QTest::newRow("accents and digits") << "Café 2 go" << "café-2-go";
        // With no letter or digit in the term the name is empty, not a lone hyphen.
        QTest::newRow("nothing left") << "?!" << "";
    }

    void pictureNamesFollowTheTerm()
    {
        QFETCH(QString, term);
        QTEST(vocabularyArtName(term), "name");
        // The program carries no pictures: every half is text alone.
        QVERIFY(!vocabularyArtURL(term, 2, VocabularyArtHalf::word));
    }
};

} // namespace

// The class lies in an unnamed namespace, visible in this source alone, so its registration and
// its moc output both have to be here, after its definition.
KIVORA_REGISTER_TEST(VocabularyPageTest)
#include "VocabularyPageTest.moc"
