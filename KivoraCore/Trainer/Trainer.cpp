/*
 * Runs the typing course as a small page machine and keeps the figures of the reward pages,
 * announcing changes through signals. Keys enter through handleKey, which on the practice page
 * feeds the round and elsewhere walks an index along the tutorial or warm-up keys. The key, the
 * upcoming keys and the instruction are computed on demand from page, index, level, grade and
 * round, so the setters of those fields also emit keysChanged. A round ends through a key, a tick
 * or a pause; all three call advance, which shows the result page and saves. The database has to
 * be opened before anything is stored or rewards are read.
 */
#include "KivoraCore/Trainer/Trainer.h"

#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Trainer/TrainerStoreReads.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Typing/Finger.h"
#include "KivoraCore/Typing/TypingKeys.h"
#include "KivoraCore/Wallet/WalletChanges.h"
#include "KivoraCore/Wallet/WalletEventID.h"
#include "KivoraCore/Wallet/WalletIntegrityFailure.h"

#include <algorithm>

namespace kivora {

namespace {

// Stands in wherever no key is due: on pages outside the lesson, without a round, or past the end
// of a key list.
const QString defaultKey = QStringLiteral("f");
// Counts the key due now as well as those after it.
constexpr int upcomingCount = 8;

// A space would be invisible inside a sentence, so it gets a word; "f" becomes "F" and ";" stays
// as it is.
QString keyLabel(const QString &key)
{
    return key == QStringLiteral(" ") ? QStringLiteral("空格") : key.toUpper();
}

/// The tutorial steps whose placement needs a sentence of its own, by index.
std::optional<QString> tutorialInstruction(int index)
{
    // The indexes are positions in tutorialKeys(): 0 is "f", 1 is "j" and 8 is the space. Changing
    // that sequence means moving these cases too.
    switch (index) {
    case 0:
        return QStringLiteral("摸摸 F 键的小横杠，把左手食指放上去，轻按一下。");
    case 1:
        return QStringLiteral("找到 J 键的小横杠，把右手食指放上去，轻按一下。");
    case 8:
        return QStringLiteral("两只拇指轻放在空格键上，用右手拇指按一下。");
    default:
        return std::nullopt;
    }
}

/// Stores `value` in `field`; true when that changed it.
template <class T>
bool assign(T &field, const T &value)
{
    // Equal values end here, so the setters built on this stay silent when nothing changed.
    if (field == value)
        return false;
    field = value;
    return true;
}

QString describe(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

} // namespace

// The views' names of the pages follow the model's pages one for one (see LearningStates).
static_assert(int(LearningStates::Page::Assistant) == int(Trainer::Page::assistant)
              && int(LearningStates::Page::Tutorial) == int(Trainer::Page::tutorial)
              && int(LearningStates::Page::Result) == int(Trainer::Page::result));

// Levels count from 1, so the size of the lesson table is also the number of its last level.
int Trainer::finalLevel()
{
    return int(Lesson::all().size());
}

const QSet<Trainer::Page> &Trainer::lessonPages()
{
    static const QSet<Page> pages{Page::tutorial, Page::introduction, Page::ready, Page::practice, Page::result};
    return pages;
}

const QStringList &Trainer::tutorialKeys()
{
    static const QStringList keys = TypingKeys::split(QStringLiteral("fjasdkl; fjjfrf"));
    return keys;
}

// m_reading is built from the member m_active because the parameter has already been moved from.
// This relies on m_active being declared before m_reading in the class. The ticker only gets its
// interval here; updateTicker starts it.
Trainer::Trainer(ProfileStore profileStore, Active active, const ReadingFactory &makeReading, QObject *parent)
    : QObject(parent)
    , m_profileStore(std::move(profileStore))
    , m_active(std::move(active))
    , m_reading(makeReading ? makeReading(m_active) : std::make_unique<ReadingLibrary>(m_active))
{
    m_ticker.setInterval(tickMilliseconds);
    connect(&m_ticker, &QTimer::timeout, this, &Trainer::tick);
    // Queued: the announcement comes while the writer still holds the database.
    connect(&WalletChanges::shared(), &WalletChanges::changed, this, &Trainer::walletChanged, Qt::QueuedConnection);
}

void Trainer::walletChanged(const QString &databasePath)
{
    // The announcement carries a database path, so changes to other databases, or any that arrive
    // before a store is open, are ignored.
    if (m_store && m_store->queue().path() == databasePath)
        refreshRewards();
}

Trainer::~Trainer() = default;

// MARK: - Fields

void Trainer::setPage(Page page)
{
    if (!assign(m_page, page))
        return;
    // The ticker depends on the page as well as on the round, so it is settled before listeners
    // hear of the new page.
    updateTicker();
    emit pageChanged();
    emit keysChanged();
}

void Trainer::setProgress(const ProgressSnapshot &progress)
{
    m_progress = progress;
    emit progressChanged();
    // The flag is only ever raised: a later failed round may lower the streak, but the final
    // lesson stays cleared in this model.
    if (m_progress.streaks.value(finalLevel()) == clearingStreak())
        setClearedFinalLesson(true);
}

void Trainer::setClearedFinalLesson(bool cleared)
{
    if (assign(m_clearedFinalLesson, cleared))
        emit clearedFinalLessonChanged();
}

void Trainer::setLevel(int level)
{
    // Out-of-range levels are pulled in, 0 to 1 for example, which keeps the table lookup in
    // lesson() within bounds.
    if (!assign(m_level, std::clamp(level, 1, finalLevel())))
        return;
    emit levelChanged();
    emit lessonChanged();
    emit keysChanged();
}

void Trainer::setLastKey(const std::optional<QString> &key)
{
    if (assign(m_lastKey, key))
        emit lastKeyChanged();
}

void Trainer::setStrokeNumber(int strokeNumber)
{
    if (assign(m_strokeNumber, strokeNumber))
        emit strokeNumberChanged();
}

void Trainer::setIndex(int index)
{
    if (!assign(m_index, index))
        return;
    emit indexChanged();
    emit keysChanged();
}

void Trainer::setRound(std::optional<PracticeRound> round)
{
    // Rounds are not compared, so each call notifies. The tickets are announced too because
    // roundTickets looks them up by the id of the current round.
    m_round = std::move(round);
    updateTicker();
    roundWasChanged();
    emit ticketsChanged();
}

void Trainer::roundWasChanged()
{
    emit roundChanged();
    emit keysChanged();
}

void Trainer::setFeedback(const std::optional<QString> &feedback)
{
    if (assign(m_feedback, feedback))
        emit feedbackChanged();
}

void Trainer::setError(const std::optional<QString> &error)
{
    if (assign(m_error, error))
        emit errorChanged();
}

void Trainer::setStore(std::shared_ptr<TrainingStore> store)
{
    m_store = std::move(store);
    emit storeChanged();
}

void Trainer::setRules(const RewardRules &rules)
{
    if (assign(m_rules, rules))
        emit rulesChanged();
}

void Trainer::setWalletView(std::optional<WalletView> view)
{
    m_walletView = std::move(view);
    emit walletViewChanged();
}

void Trainer::setTotals(const WalletTotals &totals)
{
    if (assign(m_totals, totals))
        emit totalsChanged();
}

void Trainer::setPendingOrders(const QSet<QString> &orders)
{
    if (assign(m_pendingOrders, orders))
        emit pendingOrdersChanged();
}

void Trainer::setFreeVideoUsage(const std::optional<FreeVideoUsage> &usage)
{
    if (assign(m_freeVideoUsage, usage))
        emit freeVideoUsageChanged();
}

void Trainer::setOverviewError(const std::optional<QString> &error)
{
    if (assign(m_overviewError, error))
        emit overviewErrorChanged();
}

void Trainer::setLessonGrade(int grade)
{
    // The grade shapes the adapted lesson, and with it the warm-up text, so lesson and keys are
    // announced as well.
    if (!assign(m_lessonGrade, grade))
        return;
    emit lessonGradeChanged();
    emit lessonChanged();
    emit keysChanged();
}

// MARK: - Database and rewards

void Trainer::openStore()
{
    try {
        loadStore();
    } catch (const std::exception &failure) {
        reportFailure(MacDiagnostics::Failure::openTrainingStore, failure);
    }
}

void Trainer::loadStore()
{
    const std::shared_ptr<TrainingStore> store = m_profileStore();
    setProgress(store->load());
    // The current streak forgets an earlier clear once a round fails, so the stored rounds are
    // searched, but only when the flag is still down and the final level has a streak entry.
    if (!m_clearedFinalLesson && m_progress.streaks.contains(finalLevel()) && historyClearsFinalLesson(*store))
        setClearedFinalLesson(true);
    // Set after the reads above, so if one of them throws, m_store keeps its old value and
    // openCourse can tell that opening failed.
    setStore(store);
    // Opening selects the newest open level. saveResult reloads the progress without this step, so
    // the chosen level stays put after a round.
    setLevel(m_progress.unlocked);
    m_reading->reload(store);
    emit ticketsChanged();
}

bool Trainer::historyClearsFinalLesson(TrainingStore &store)
{
    int passedInARow = 0;
    for (const RoundResult &result : TrainerStoreReads::storedRounds(store)) {
        // Rounds of other levels are skipped without breaking the run. With a streak of three,
        // final-level rounds pass, pass, fail, pass count 1, 2, 0, 1 and do not clear it.
        if (result.level != finalLevel())
            continue;
        passedInARow = result.passed() ? passedInARow + 1 : 0;
        if (passedInARow == clearingStreak())
            return true;
    }
    return false;
}

void Trainer::refreshRewards()
{
    if (!m_store)
        return;
    try {
        reloadRewards();
    } catch (const WalletIntegrityFailure &failure) {
        if (m_localWalletCheck)
            m_localWalletCheck();
        setOverviewError(describe(failure));
    } catch (const std::exception &failure) {
        setOverviewError(describe(failure));
    }
}

void Trainer::reloadRewards()
{
    // One instant serves both the free-video usage and the family day, so the two cannot fall on
    // different sides of a day change.
    const Date now = Date::now();
    const RewardRules rules = m_store->appliedRules();
    WalletView view = m_store->walletView();
    // The last read before the setters: a throw up to here leaves the previous figures in place
    // together.
    const FreeVideoUsage usage = m_store->freeVideoUsage(rules, now);
    setFreeVideoUsage(usage);
    setRules(rules);
    // Computed before the view is moved into the member below, since it reads the view's ledger
    // and day events.
    const WalletTotals totals(view.ledger, view.dayEvents, rules.familyDay(now));
    setWalletView(std::move(view));
    setTotals(totals);
    // Other pages keep the set read last, which spares them this query.
    if (m_page == Page::rewards)
        setPendingOrders(TrainerStoreReads::pendingGiftOrders(*m_store));
    // Reached only when every read succeeded, so an old error does not vanish after a partial
    // reload.
    setOverviewError(std::nullopt);
}

void Trainer::reportFailure(MacDiagnostics::Failure kind, const std::exception &failure)
{
    // Diagnostics receive just the kind of failure; the message text goes to the error property.
    MacDiagnostics::shared().report(kind);
    setError(describe(failure));
}

// MARK: - Typing course values

Lesson Trainer::lesson() const
{
    // The level counts from 1 and the table from 0. The adapted lesson is built anew on each call,
    // so it follows level and grade without a cache to refresh.
    return Lesson::all().at(m_level - 1).adapted(m_lessonGrade);
}

bool Trainer::hasCleared(int level) const
{
    // With level 3 unlocked, 1 and 2 are cleared and 3 is not. No level opens after the final one,
    // so it needs the separate flag.
    if (level < m_progress.unlocked)
        return true;
    return level == finalLevel() && m_clearedFinalLesson;
}

QString Trainer::expectedKey() const
{
    switch (m_page) {
    case Page::practice:
        return m_round ? m_round->expectedKey() : defaultKey;
    case Page::introduction:
    case Page::tutorial:
        return stepKeys(1).value(0, defaultKey);
    default:
        return defaultKey;
    }
}

QStringList Trainer::stepKeys(int count) const
{
    const QStringList keys = m_page == Page::tutorial ? tutorialKeys() : TypingKeys::split(lesson().introduction);
    // Near the end the list is shorter than asked: at index 12 of the 15 tutorial keys, a count of
    // 8 yields 3. Past the end it is empty, and expectedKey falls back to its default.
    return keys.mid(m_index, count);
}

QStringList Trainer::upcomingKeys() const
{
    if (m_page == Page::tutorial || m_page == Page::introduction)
        return stepKeys(upcomingCount);
    return m_round ? m_round->upcoming(upcomingCount) : QStringList();
}

QString Trainer::instruction() const
{
    if (m_page == Page::tutorial) {
        // Steps without a sentence of their own fall through to the general wording below.
        if (const std::optional<QString> placement = tutorialInstruction(m_index))
            return *placement;
    }
    const QString key = expectedKey();
    const std::optional<Finger> finger = Finger::forKey(key);
    // Only words of the vocabulary catalogue can hold a key no finger types.
    if (!finger)
        return QStringLiteral("轻按 ") + keyLabel(key) + QStringLiteral("。");
    const QString home = finger->homeKey();
    if (home == key)
        return QStringLiteral("用") + finger->name() + QStringLiteral("轻按 ") + keyLabel(key) + QStringLiteral("。");
    return QStringLiteral("从 ") + keyLabel(home) + QStringLiteral(" 伸出") + finger->name() + QStringLiteral("，按 ")
        + keyLabel(key) + QStringLiteral("，再回到 ") + keyLabel(home) + QStringLiteral("。");
}

// MARK: - Values of the typing pages

LearningStates::Round Trainer::roundState() const
{
    if (!m_round)
        return LearningStates::Round::None;
    // Without a default case, compilers that check enum switches can point out a state added
    // later.
    switch (m_round->state()) {
    case PracticeRound::State::running:
        return LearningStates::Round::Running;
    case PracticeRound::State::paused:
        return LearningStates::Round::Paused;
    case PracticeRound::State::finished:
        return LearningStates::Round::Finished;
    }
    return LearningStates::Round::None;
}

QString Trainer::eligibilityMessage() const
{
    return m_round ? m_round->eligibilityMessage().value_or(QString()) : QString();
}

QVariant Trainer::roundResult() const
{
    const std::optional<RoundResult> result = m_round ? m_round->result() : std::nullopt;
    // An invalid QVariant reaches QML as undefined, which lets a page test whether there is a
    // result.
    if (!result)
        return {};
    return QVariantMap{
        {QStringLiteral("id"), uuidText(result->id)},
        {QStringLiteral("level"), result->level},
        {QStringLiteral("correct"), result->correct},
        {QStringLiteral("attempts"), result->attempts},
        {QStringLiteral("eligible"), result->eligible},
        {QStringLiteral("accuracy"), result->accuracy()},
        {QStringLiteral("speed"), result->speed()},
        {QStringLiteral("passed"), result->passed()},
    };
}

QVariantList Trainer::streaks() const
{
    QVariantList streaks;
    // Entry 0 belongs to level 1, and a level without a stored streak gives 0, so the list has one
    // entry per level.
    for (int level = 1; level <= finalLevel(); ++level)
        streaks.append(m_progress.streaks.value(level));
    return streaks;
}

int Trainer::roundTickets() const
{
    if (!m_round)
        return 0;
    // Awards carry their id as text, so the round's id is converted the same way before comparing.
    // Until saveResult has refreshed the awards, a new round finds no match and shows 0.
    const QString id = uuidText(m_round->id());
    for (const TypingAward &award : m_reading->awards()) {
        if (award.id == id)
            return int(award.stars);
    }
    return 0;
}

int Trainer::typingTickets() const
{
    qint64 total = 0;
    for (const TypingAward &award : m_reading->awards())
        total += award.stars;
    return int(total);
}

// MARK: - Typing course operations

void Trainer::openCourse(bool replayTutorial)
{
    if (!m_store)
        openStore();
    // Still no store means that opening failed; openStore has already set the error, and the page
    // stays where it was.
    if (!m_store)
        return;
    // Read after the store is open, because loadStore reloads the reading model that holds this
    // setting.
    setLessonGrade(int(m_reading->settings().grade));
    setIndex(0);
    setLastKey(std::nullopt);
    setFeedback(std::nullopt);
    setPage(replayTutorial || !m_progress.taught ? Page::tutorial : Page::introduction);
}

void Trainer::startRound()
{
    setLastKey(std::nullopt);
    // The round is set before the page so that the practice page never appears without one. The
    // ticker then starts in setPage, once both conditions hold.
    setRound(PracticeRound(lesson(), PracticeRound::clockNow()));
    setFeedback(std::nullopt);
    setPage(Page::practice);
}

void Trainer::handleKey(const QString &key, bool isRepeat)
{
    if (!isActive())
        return;
    // Taken before the stroke reaches the round, which may move on to its next key; the comparison
    // below needs the key that was due when the child pressed.
    const QString expected = expectedKey();
    if (m_page == Page::practice) {
        if (!m_round || m_round->state() != PracticeRound::State::running)
            return;
        m_round->input(key, isRepeat, PracticeRound::clockNow());
        roundWasChanged();
        // The stroke may have finished the round. The page is then the result page, and the rest
        // of this method only updates last key and feedback.
        advance();
        // A held key gets a hint during practice, while the tutorial and warm-up drop it silently.
        if (isRepeat) {
            setFeedback(QStringLiteral("松开按键，再轻按一次。"));
            return;
        }
    } else if (isRepeat) {
        return;
    }
    if (TypingKeys::same(key, expected))
        typeCorrectKey(key);
    else
        setFeedback(QStringLiteral("刚才按了 ") + keyLabel(key) + QStringLiteral("，再找找 ") + keyLabel(expected)
                    + QStringLiteral("。"));
}

void Trainer::typeCorrectKey(const QString &key)
{
    setLastKey(key);
    // Tells apart two equal strokes in a row: for the tutorial's "jj" the last key does not change
    // and stays silent, but this number does.
    setStrokeNumber(m_strokeNumber + 1);
    setFeedback(std::nullopt);
    if (m_page == Page::tutorial) {
        // With 15 keys, index 13 moves on to 14, and a correct key at 14 completes the tutorial.
        if (m_index + 1 < tutorialKeys().size())
            setIndex(m_index + 1);
        else
            completeTutorial();
    } else if (m_page == Page::introduction) {
        if (m_index + 1 == TypingKeys::split(lesson().introduction).size())
            setPage(Page::ready);
        else
            setIndex(m_index + 1);
    }
}

void Trainer::completeTutorial()
{
    if (m_store) {
        try {
            m_store->finishTutorial();
        } catch (const std::exception &failure) {
            setError(describe(failure));
            // Page and index are untouched, so typing the last tutorial key again retries the
            // save. The progress is marked as taught only after the store accepted it.
            return;
        }
    }
    ProgressSnapshot progress = m_progress;
    progress.taught = true;
    setProgress(progress);
    setPage(Page::introduction);
    setIndex(0);
}

void Trainer::advance()
{
    // Leaving the practice page makes a second call do nothing, so keys, ticks and pauses may all
    // call this for the same round.
    if (m_page != Page::practice || !m_round || m_round->state() != PracticeRound::State::finished)
        return;
    // The page changes first: this stops the ticker, and the child sees the result even if saving
    // fails.
    setPage(Page::result);
    saveResult();
}

void Trainer::saveResult()
{
    if (!isActive() || !m_round)
        return;
    // Empty until the round has finished, so a call in mid-round stores nothing.
    const std::optional<RoundResult> result = m_round->result();
    if (!result || !m_store)
        return;
    try {
        m_store->save(*result);
        const std::shared_ptr<TrainingStore> &readingStore = m_reading->store();
        // The awards are replaced before ticketsChanged, since both ticket counts read them from
        // the reading model.
        m_reading->setAwards(readingStore ? readingStore->awards() : QList<TypingAward>());
        emit ticketsChanged();
        setProgress(m_store->load());
    } catch (const std::exception &failure) {
        reportFailure(MacDiagnostics::Failure::saveTrainingResult, failure);
    }
}

// MARK: - Round clock

void Trainer::tick()
{
    if (!m_round)
        return;
    // The round gets the clock's reading rather than a count of ticks, so a late timer event loses
    // no time.
    m_round->update(PracticeRound::clockNow());
    // The clock moves the round's time and state, never its keys: the keys' bindings (the
    // chips, the guide, the instruction) are left alone five times a second.
    emit roundChanged();
    advance();
}

void Trainer::pauseRound()
{
    if (!m_round)
        return;
    m_round->pause(PracticeRound::clockNow());
    roundWasChanged();
    advance();
}

void Trainer::resumeRound()
{
    if (!m_round)
        return;
    m_round->resume(PracticeRound::clockNow());
    roundWasChanged();
}

void Trainer::abandonRound()
{
    // A finished round is kept, so its result stays available to the result page.
    if (!m_round || m_round->state() == PracticeRound::State::finished)
        return;
    // The page leaves practice before the round goes, so that the practice page is not shown
    // without a round.
    if (m_page == Page::practice)
        setPage(Page::ready);
    setRound(std::nullopt);
}

void Trainer::markPaste()
{
    if (!m_round)
        return;
    m_round->markPaste();
    roundWasChanged();
}

void Trainer::handlePaste()
{
    markPaste();
    setFeedback(QStringLiteral("请用手指逐个按键。"));
}

void Trainer::updateTicker()
{
    // The round's state is not looked at, so ticks go on while it is paused.
    const bool timed = m_page == Page::practice && m_round;
    // Starting a running QTimer would restart its interval and delay the next tick, hence the
    // check.
    if (timed && !m_ticker.isActive())
        m_ticker.start();
    else if (!timed)
        m_ticker.stop();
}

} // namespace kivora
