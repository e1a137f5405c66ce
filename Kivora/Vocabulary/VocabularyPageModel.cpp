/*
 * Turns the child's training store, the word catalogue and the window's route into the values QML
 * shows, and turns the child's actions into store calls. Store work runs through attempt(), which
 * checks the sign-in, keeps the error text and catches exceptions; a new round state is taken over
 * only after it returns true. content() and stage() are worked out on every read from the route,
 * the round and the feedback, so whoever changes one of these has to emit stateChanged afterwards.
 * Navigation is a request: navigateRequested goes out, and m_route changes only when setRoute() is
 * called. The question clock runs beside this and is paused, resumed or zeroed as the window and
 * the round change.
 */
#include "Kivora/Vocabulary/VocabularyPageModel.h"

#include "Kivora/MiniGames/GamePageModel.h"
#include "Kivora/Vocabulary/VocabularyCardText.h"
#include "KivoraCore/Household/LearningSettings.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Clock/Clock.h"

#include <cmath>

namespace kivora {

VocabularyPageModel::VocabularyPageModel(QObject *parent, FamilyLink &familyLink)
    : QObject(parent), m_readAloud(SpeechSynthesizer::make())
{
    m_readAloud->prepare();
    m_refresh.setInterval(refreshMilliseconds);
    connect(&m_refresh, &QTimer::timeout, this, &VocabularyPageModel::refreshHome);
    // With this as the context object, the connection ends with the page, so a later sync pass
    // cannot call into a destroyed model. A hidden page skips the pass, because setShown(true)
    // loads anyway.
    connect(&familyLink, &FamilyLink::passFinished, this, [this] {
        if (m_shown)
            load();
    });
}

void VocabularyPageModel::setTrainer(Trainer *trainer)
{
    if (!m_storeLink.setTrainer(trainer))
        return;
    emit trainerChanged();
    // Loads here only when the store is already open. If it opens later, the callback given to
    // m_storeLink does the load.
    if (m_shown && store())
        load();
}

bool VocabularyPageModel::isActive() const
{
    // A check set through setActiveCheck replaces the trainer's answer entirely. Without a check
    // and without a trainer the page counts as signed out, so attempt() refuses every call.
    if (m_activeCheck)
        return m_activeCheck();
    return trainer() && trainer()->isActive();
}

Date VocabularyPageModel::now() const
{
    return m_now ? m_now() : Date::now();
}

void VocabularyPageModel::setGrade(int grade)
{
    if (grade == m_grade)
        return;
    m_grade = grade;
    emit gradeChanged();
    // The figures belong to the grade.
    if (m_shown)
        load();
    // Needed even though load() emits it too: a hidden page does not load, yet values such as
    // shelfRows depend on the grade.
    emit stateChanged();
}

QString VocabularyPageModel::gradeTitle() const
{
    return LearningSettings::gradeTitle(m_grade);
}

void VocabularyPageModel::setRoute(Route route, const QString &word)
{
    const QString shownWord = route == Route::RouteWord ? word : QString();
    // The first route must go through even when it equals the default RouteHome, so that
    // routeChanged is emitted once. It also drops nothing.
    const bool first = !m_routeGiven;
    m_routeGiven = true;
    if (!first && route == m_route && shownWord == m_routeWord)
        return;
    m_route = route;
    m_routeWord = shownWord;
    if (!first) {
        // Only the session route keeps the round. startOrContinue() relies on this: it sets
        // m_session before asking for RouteSession, and the round survives the route change that
        // follows.
        if (route != Route::RouteSession)
            leaveSession();
        // A change from one word route to another keeps the practice here; openWord() is what
        // clears it before it asks for the new word.
        if (route != Route::RouteWord) {
            m_practice.reset();
            m_practiceResult.reset();
        }
    }
    emit routeChanged();
    emit stateChanged();
}

void VocabularyPageModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
    if (shown)
        load();
    else
        pauseQuestionClock();
    updateRefreshTimer();
}

void VocabularyPageModel::setSceneActive(bool active)
{
    if (active == m_sceneActive)
        return;
    m_sceneActive = active;
    emit sceneActiveChanged();
    if (active) {
        load();
        // An answered question must not gain time while its feedback is up, so the clock resumes
        // only without feedback. m_sceneActive is already true here, which startClockIfWaiting()
        // requires.
        if (m_feedback == std::nullopt && currentQuestion())
            startClockIfWaiting();
    } else {
        pauseQuestionClock();
    }
    // The minute's wait starts again with every change of the window's state.
    m_refresh.stop();
    // updateRefreshTimer() leaves a running timer alone, so without the stop before it the old
    // minute would simply run on.
    updateRefreshTimer();
}

void VocabularyPageModel::updateRefreshTimer()
{
    const bool wanted = m_shown && m_sceneActive;
    if (wanted && !m_refresh.isActive())
        m_refresh.start();
    else if (!wanted)
        m_refresh.stop();
}

void VocabularyPageModel::setError(const std::optional<QString> &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit stateChanged();
}

// Returns true only when the call ran to its end. Callers let the lambda write into a local
// variable and copy it to a member after success, so a call that throws leaves the round as it
// was. The old error is cleared before the call, which may emit stateChanged before the store is
// reached.
bool VocabularyPageModel::attempt(const std::function<void(TrainingStore &)> &call)
{
    if (!isActive()) {
        setError(inactiveText);
        return false;
    }
    setError(std::nullopt);
    TrainingStore *database = store();
    if (!database) {
        setError(QStringLiteral("学习记录还没有打开，请稍后再试。"));
        return false;
    }
    try {
        call(*database);
        return true;
    } catch (...) {
        setError(GamePageModel::failureText(std::current_exception()));
        return false;
    }
}

void VocabularyPageModel::reloadState()
{
    m_catalog = VocabularyCatalog::shared();
    // store() is used unchecked, so this may run only inside attempt(), which has already ruled
    // out a null store.
    m_overview = store()->vocabularyOverview(m_grade, now());
}

void VocabularyPageModel::load()
{
    // What the run stored before a failure (a catalogue before a failing overview) stays.
    attempt([this](TrainingStore &) { reloadState(); });
    // Emitted after a failure as well, since content() then has to move from loading to showing
    // nothing when there are no figures yet.
    emit stateChanged();
}

void VocabularyPageModel::refreshHome()
{
    if (m_route == Route::RouteHome && m_shown && m_sceneActive)
        load();
}

void VocabularyPageModel::startOrContinue()
{
    std::optional<VocabularySession> session;
    // The round is fetched into a local first; on failure the page stays on its route with the
    // error set. The later load() refreshes the figures, and its own failure does not hold back
    // the navigation.
    if (!attempt([&](TrainingStore &database) { session = database.vocabularySession(m_grade, now()); }))
        return;
    m_session = session;
    m_feedback.reset();
    load();
    resetQuestionClock();
    emit stateChanged();
    emit navigateRequested(Route::RouteSession, QString());
}

void VocabularyPageModel::openShelf()
{
    emit navigateRequested(Route::RouteShelf, QString());
}

void VocabularyPageModel::finishRound()
{
    leaveSession();
    m_practice.reset();
    load();
    emit stateChanged();
    emit navigateRequested(Route::RouteHome, QString());
}

void VocabularyPageModel::leaveSession()
{
    m_session.reset();
    m_feedback.reset();
    pauseQuestionClock();
}

void VocabularyPageModel::pauseQuestionClock()
{
    // The running stretch is banked before the start is dropped, because elapsedSeconds() reads
    // both. With 4 seconds banked, a start at 100 and an uptime of 107, m_elapsed becomes 11. A
    // second pause adds nothing.
    m_elapsed = elapsedSeconds();
    m_questionStart.reset();
}

void VocabularyPageModel::resetQuestionClock()
{
    setResponse(QString());
    m_elapsed = 0;
    // The old start has to go first, or startClockIfWaiting() would see a running clock and keep
    // counting from it.
    m_questionStart.reset();
    startClockIfWaiting();
}

void VocabularyPageModel::startClockIfWaiting()
{
    // Looks only at the window and at whether a stretch is already running; whether a question is
    // waiting is for the caller to know. An inactive window leaves the clock stopped until
    // setSceneActive(true).
    if (m_sceneActive && !m_questionStart)
        m_questionStart = Clock::current().uptime();
}

double VocabularyPageModel::elapsedSeconds() const
{
    return m_elapsed + (m_questionStart ? Clock::current().uptime() - *m_questionStart : 0.0);
}

// Round ---------------------------------------------------------------------------------

const VocabularyWord *VocabularyPageModel::catalogWord(const QString &wordID) const
{
    if (!m_catalog)
        return nullptr;
    const auto found = m_catalog->words.constFind(wordID);
    // The pointer leads into the words held by m_catalog, so it must not be kept across a load(),
    // which assigns m_catalog again.
    return found == m_catalog->words.cend() ? nullptr : &*found;
}

const VocabularyWord *VocabularyPageModel::studyWord() const
{
    if (!m_session)
        return nullptr;
    const VocabularyRound &round = m_session->round;
    // cardsSeen is the index of the card to show next. With 3 cards, 0 to 2 give a card and 3
    // gives null, which is how the round passes from study to questions.
    if (round.cardsSeen < 0 || round.cardsSeen >= round.cards.size())
        return nullptr;
    return catalogWord(round.cards.at(round.cardsSeen));
}

const VocabularyWord *VocabularyPageModel::feedbackWord() const
{
    return m_feedback ? catalogWord(m_feedback->wordID) : nullptr;
}

std::optional<VocabularyQuestion> VocabularyPageModel::currentQuestion() const
{
    return m_session ? m_session->currentQuestion() : std::nullopt;
}

const VocabularyWord *VocabularyPageModel::questionWord() const
{
    const std::optional<VocabularyQuestion> question = currentQuestion();
    return question ? catalogWord(question->wordID) : nullptr;
}

// The order decides. After an answer the session already points at the next question, so feedback
// has to be tested before the question or it would never be seen. A word the catalogue lacks makes
// its stage fall through to the next one, and with nothing left, or no session, the result is
// Summary.
VocabularyPageModel::Stage VocabularyPageModel::stage() const
{
    if (studyWord())
        return Stage::Study;
    if (feedbackWord())
        return Stage::Feedback;
    if (questionWord())
        return Stage::Question;
    return Stage::Summary;
}

VocabularyPageModel::Content VocabularyPageModel::content() const
{
    // Without word lists or figures there is nothing to draw: an error means the load failed, no
    // error means it is still to come. Once both are there, a later error leaves the content in
    // place.
    if (!m_catalog || !m_overview)
        return m_error ? Content::ShowsNothing : Content::ShowsLoading;
    switch (m_route) {
    case Route::RouteHome:
        return Content::ShowsHome;
    case Route::RouteSession:
        // A session route without a round, for instance one reached again through the window's
        // history after the round was left, shows the home instead.
        return m_session ? Content::ShowsRound : Content::ShowsHome;
    case Route::RouteShelf:
        return Content::ShowsShelf;
    case Route::RouteWord:
        return catalogWord(m_routeWord) ? Content::ShowsWordPage : Content::ShowsShelf;
    }
    return Content::ShowsHome;
}

QString VocabularyPageModel::stageBadge() const
{
    if (!m_session)
        return QString();
    switch (stage()) {
    case Stage::Study:
        return QStringLiteral("先认一认 · %1 / %2").arg(m_session->round.cardsSeen + 1).arg(m_session->round.cards.size());
    case Stage::Question:
        // The question on screen is not among the answers yet, hence the 1 added: 2 answers in a
        // round of 8 questions give "3 / 8".
        return QStringLiteral("词汇检测 · %1 / %2").arg(m_session->answers.size() + 1).arg(m_session->round.questions.size());
    case Stage::Feedback:
    case Stage::Summary:
        break;
    }
    return QString();
}

QVariantMap VocabularyPageModel::shownWord() const
{
    // ShowsWordPage is returned only when the catalogue has the route's word, so the look-up below
    // cannot be null.
    if (content() == Content::ShowsWordPage)
        return wordCardValue(*catalogWord(m_routeWord));
    if (!m_session)
        return {};
    const VocabularyWord *word = nullptr;
    switch (stage()) {
    case Stage::Study:
        word = studyWord();
        break;
    case Stage::Feedback:
        word = feedbackWord();
        break;
    case Stage::Question:
        word = questionWord();
        break;
    case Stage::Summary:
        break;
    }
    return word ? wordCardValue(*word) : QVariantMap();
}

QString VocabularyPageModel::studyButtonTitle() const
{
    if (!m_session)
        return QString();
    return m_session->round.cardsSeen + 1 == m_session->round.cards.size() ? QStringLiteral("开始检测")
                                                                             : QStringLiteral("下一张词卡");
}

QVariantMap VocabularyPageModel::question() const
{
    if (content() == Content::ShowsWordPage) {
        if (!m_practice)
            return {};
        // The practice number is part of the key, so practising the same word twice makes a new
        // listening decision each time.
        return questionCardValue(*m_practice, *catalogWord(m_routeWord),
                                 listeningAllowed(QStringLiteral("practice %1").arg(m_practiceNumber)));
    }
    if (stage() != Stage::Question)
        return {};
    const VocabularyQuestion shown = *currentQuestion();
    return questionCardValue(shown, *questionWord(), listeningAllowed(m_session->round.id + u' ' + shown.wordID));
}

bool VocabularyPageModel::listeningAllowed(const QString &key) const
{
    // Only the latest key is remembered. QML reads the question again after every stateChanged,
    // and the unchanged key then returns the first decision even if the voice's state has changed
    // meanwhile.
    if (m_listening.first != key)
        m_listening = {key, m_readAloud->canSpeak()};
    return m_listening.second;
}

bool VocabularyPageModel::hinted() const
{
    const std::optional<VocabularyQuestion> question = currentQuestion();
    return question && m_session->round.hints.contains(question->wordID);
}

QString VocabularyPageModel::progressMessage() const
{
    if (!m_feedback)
        return QString();
    // The cases run from strongest to weakest: tickets earned, then a counted answer, then the
    // store's own message, then the plain review text. The remaining count comes from the overview
    // that submitAnswer() reloaded, so it already includes this answer.
    if (m_feedback->stars >= 1)
        return QStringLiteral("已获得 %1 张心愿券。").arg(m_feedback->stars);
    if (m_feedback->counted)
        return QStringLiteral("已累计 1 次，再有效答对 %1 次可领券。").arg(m_overview ? m_overview->remaining : 5);
    if (m_overview && m_overview->rewardMessage)
        return *m_overview->rewardMessage;
    return QStringLiteral("已加入复习，下一学习日再试。");
}

QString VocabularyPageModel::nextTitle() const
{
    // Read while feedback is shown, when the session has already moved past the answered question;
    // no current question means that was the last one.
    return currentQuestion() ? QStringLiteral("下一题") : QStringLiteral("查看本轮成绩");
}

QString VocabularyPageModel::summaryCounts() const
{
    if (!m_session)
        return QString();
    qsizetype correct = 0;
    qsizetype counted = 0;
    for (const VocabularyAttempt &attempt : m_session->answers) {
        correct += attempt.correct ? 1 : 0;
        counted += attempt.counted ? 1 : 0;
    }
    // Correct and counted are separate tallies. Three answers, two of them correct and one
    // counted, read as 2 / 3 words and 1 counted.
    return QStringLiteral("答对 %1 / %2 词 · 有效累计 %3 次").arg(correct).arg(m_session->answers.size()).arg(counted);
}

QString VocabularyPageModel::summaryTickets() const
{
    qint64 stars = 0;
    if (m_session) {
        for (const VocabularyAttempt &attempt : m_session->answers)
            stars += attempt.stars;
    }
    return QStringLiteral("本轮获得 %1 张心愿券").arg(stars);
}

void VocabularyPageModel::setResponse(const QString &response)
{
    if (response == m_response)
        return;
    m_response = response;
    emit responseChanged();
}

bool VocabularyPageModel::canSubmit() const
{
    return typedAnswerReady(m_response);
}

void VocabularyPageModel::markCardSeen()
{
    const VocabularyWord *word = studyWord();
    if (!word)
        return;
    // The ids are copies, so they stay valid whatever connected code does when attempt() emits
    // stateChanged before the call.
    const QString wordID = word->id();
    const QString roundID = m_session->round.id;
    std::optional<VocabularySession> changed;
    if (!attempt([&](TrainingStore &database) { changed = database.markVocabularyCardSeen(m_grade, roundID, wordID); }))
        return;
    m_session = changed;
    // Each card seen zeroes the clock, so the time spent on study cards is not charged to the
    // first question.
    resetQuestionClock();
    emit stateChanged();
}

void VocabularyPageModel::useHint()
{
    const std::optional<VocabularyQuestion> question = currentQuestion();
    if (!question)
        return;
    const QString roundID = m_session->round.id;
    std::optional<VocabularySession> changed;
    if (!attempt([&](TrainingStore &database) { changed = database.useVocabularyHint(m_grade, roundID, question->wordID); }))
        return;
    // The clock and the typed text are left alone: time goes on counting and the child keeps what
    // was already entered.
    m_session = changed;
    emit stateChanged();
}

void VocabularyPageModel::submitAnswer(const QString &answer)
{
    const std::optional<VocabularyQuestion> question = currentQuestion();
    // While feedback is up, currentQuestion() is already the next one, so a repeated send would
    // answer a question the child has not seen.
    if (!question || m_feedback)
        return;
    const QString roundID = m_session->round.id;
    // Whole seconds, rounded down: 12.9 is stored as 12. The value is taken before the store call,
    // so the time that call needs is not included.
    const qint64 seconds = qint64(std::floor(elapsedSeconds()));
    std::optional<VocabularySession> changed;
    if (!attempt([&](TrainingStore &database) {
            changed = database.answerVocabulary(roundID, m_grade, question->wordID, answer, seconds, now());
        }))
        return;
    m_session = changed;
    // The feedback is looked up by the id of the question just answered, since the updated
    // session's current question is a different one.
    m_feedback = m_session->answerFor(question->wordID);
    pauseQuestionClock();
    load();
    emit stateChanged();
    // Emitted for every stored answer, with or without tickets, and after load() so that the
    // page's own figures are already new.
    emit walletChanged();
}

void VocabularyPageModel::nextItem()
{
    // Clearing the feedback is the whole step forward: stage() then falls through to the waiting
    // question, or to the summary after the last answer.
    m_feedback.reset();
    resetQuestionClock();
    emit stateChanged();
}

// My words ------------------------------------------------------------------------------

void VocabularyPageModel::setMistakesOnly(bool mistakesOnly)
{
    if (mistakesOnly == m_mistakesOnly)
        return;
    m_mistakesOnly = mistakesOnly;
    emit stateChanged();
}

QVariantList VocabularyPageModel::shelfRows() const
{
    QVariantList rows;
    const QList<VocabularyWord> *words = m_catalog ? m_catalog->gradeWords(m_grade) : nullptr;
    if (!words || !m_overview)
        return rows;
    for (const VocabularyWord &word : *words) {
        const auto progress = m_overview->progress.constFind(word.id());
        // A word without a progress entry has not been practised and stays off the shelf. The
        // mistakes filter only narrows the rest further.
        if (progress == m_overview->progress.cend() || (m_mistakesOnly && !progress->needsPractice))
            continue;
        rows << QVariantMap{{QStringLiteral("id"), word.id()},
                            {QStringLiteral("spelling"), word.spelling},
                            {QStringLiteral("meaning"), word.meaning},
                            {QStringLiteral("mastered"), progress->mastered}};
    }
    return rows;
}

QString VocabularyPageModel::shelfEmptyText() const
{
    return m_mistakesOnly ? QStringLiteral("暂时没有需要再练的词。") : QStringLiteral("完成检测后，练过的词会收在这里。");
}

void VocabularyPageModel::openWord(const QString &wordID)
{
    // The look-up is stored before anything moves; if that fails, the shelf stays on screen with
    // the error.
    if (!attempt([&](TrainingStore &database) { database.noteVocabularyLookup(m_grade, wordID); }))
        return;
    m_practice.reset();
    m_practiceResult.reset();
    emit stateChanged();
    emit navigateRequested(Route::RouteWord, wordID);
}

void VocabularyPageModel::startPractice()
{
    const VocabularyWord *word = catalogWord(m_routeWord);
    if (!word)
        return;
    m_practice = VocabularyQuestion::make(*word, std::nullopt, m_catalog->words);
    // Practice bypasses attempt(), so neither the sign-in check nor an open store is needed to
    // start it or to judge it.
    ++m_practiceNumber;
    m_practiceResult.reset();
    setResponse(QString());
    emit stateChanged();
}

void VocabularyPageModel::judgePractice(const QString &answer)
{
    const VocabularyWord *word = catalogWord(m_routeWord);
    if (!m_practice || !word)
        return;
    // Whitespace and line breaks at both ends go; letter case does not count.
    m_practiceResult = VocabularyQuestion::matches(answer, m_practice->answer(*word));
    emit stateChanged();
}

// Home ----------------------------------------------------------------------------------

int VocabularyPageModel::learned() const
{
    return m_overview ? int(m_overview->learned) : 0;
}

int VocabularyPageModel::due() const
{
    return m_overview ? int(m_overview->due) : 0;
}

int VocabularyPageModel::target() const
{
    // Grades count from 1 and the sizes from 0, so grade 1 reads sizes[0].
    const auto &sizes = VocabularyCatalog::gradeSizes;
    // Outside the nine lists there is no target; the bar then stays empty.
    return m_grade >= 1 && m_grade <= int(sizes.size()) ? sizes[m_grade - 1] : 0;
}

double VocabularyPageModel::learnedFraction() const
{
    const int words = target();
    // Capped at 1 so the bar cannot overflow: 30 of 120 words give 0.25, 130 of 120 give 1.0. A
    // target of 0 gives 0.0 without dividing.
    return words > 0 ? std::min(1.0, double(learned()) / words) : 0.0;
}

QString VocabularyPageModel::ticketLine() const
{
    if (!m_overview)
        return QString();
    // The store's message takes the place of the count. Otherwise 3 remaining and an award of 2
    // read as 3 more answers for 2 tickets.
    if (m_overview->rewardMessage)
        return *m_overview->rewardMessage;
    return QStringLiteral("再有效答对 %1 次，可领 %2 张心愿券。").arg(m_overview->remaining).arg(m_overview->award);
}

} // namespace kivora
