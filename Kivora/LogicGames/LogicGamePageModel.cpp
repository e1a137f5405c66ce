/*
 * Keeps one puzzle page in step with the training store. A change of the store or of the active
 * state leads to activate(), which loads a round and starts the quote timer; moves go out through
 * play() and come back as a new round. Store calls run inside withStore(), which turns exceptions
 * into the problem text. Results pass through setRound(), setQuote() and setProblem(), which emit
 * only on a real change, and the page's texts are computed on demand from what these hold.
 */
#include "Kivora/LogicGames/LogicGamePageModel.h"

#include "KivoraCore/Foundation/JsonError.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Training/DamagedSaves.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/GameRewards.h"


namespace kivora {

namespace {

QString logicPageFailureText(const std::exception &failure)
{
    return QString::fromUtf8(failure.what());
}

} // namespace

LogicGamePageModel::LogicGamePageModel(QObject *parent, FamilyLink &familyLink) : QObject(parent)
{
    m_quoteTimer.setInterval(quoteRefreshMilliseconds);
    // The page is the receiver of both connections, so Qt drops them when it is destroyed, even if
    // the family link lives on.
    connect(&m_quoteTimer, &QTimer::timeout, this, &LogicGamePageModel::periodicQuote);
    // The family's rules or wins a pass brought may have changed the offer.
    connect(&familyLink, &FamilyLink::passFinished, this, &LogicGamePageModel::refreshQuote);
}

void LogicGamePageModel::setKind(int kind)
{
    // A number outside the kinds goes to the nearest one (with four of them, -1 becomes 0 and 9
    // becomes 3), so logicKind() can cast m_kind unchecked. Setting the kind opens nothing by
    // itself; the next load() uses it.
    kind = qBound(0, kind, LogicGameKind::caseCount - 1);
    if (kind == m_kind)
        return;
    m_kind = kind;
    emit kindChanged();
}

void LogicGamePageModel::setStore(Trainer *trainer)
{
    if (trainer == m_trainer)
        return;
    m_trainer = trainer;
    emit storeChanged();
    activate();
}

void LogicGamePageModel::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    activate();
}

void LogicGamePageModel::componentComplete()
{
    // QML calls classBegin() first, which holds activate() back until the initial bindings are
    // set, so the page doesn't load with half its properties. A page made directly in C++ skips
    // both calls and relies on m_complete starting as true.
    m_complete = true;
    activate();
}

void LogicGamePageModel::setConfirmRestart(bool shown)
{
    if (shown == m_confirmRestart)
        return;
    m_confirmRestart = shown;
    emit confirmRestartChanged();
}

std::shared_ptr<TrainingStore> LogicGamePageModel::trainingStore() const
{
    // m_trainer is a QPointer: a destroyed Trainer reads as null here, and callers see no store.
    return m_trainer ? m_trainer->store() : nullptr;
}

LogicGameKind LogicGamePageModel::logicKind() const
{
    return LogicGameKind(LogicGameKind::Case(m_kind));
}

// The activation task: restarted by every change of `active` (and of the store), it opens
// the remembered level and then re-reads the offer every 30 s while the page stays active.
void LogicGamePageModel::activate()
{
    // Stopped ahead of the checks, so a page that turned inactive or lost its store polls no
    // longer.
    m_quoteTimer.stop();
    if (!m_complete || !m_active || !trainingStore())
        return;
    load();
    m_quoteTimer.start();
}

void LogicGamePageModel::periodicQuote()
{
    // m_active needs no check, as the timer runs only for an active page. A won round has its
    // prize settled and no offer left to read.
    if (!m_round || won())
        return;
    std::optional<GameRewardResult> quote;
    const bool read = withStore([&](TrainingStore &store) { quote = store.logicAwarded(*m_round); });
    // A failed read clears the quote, so no outdated offer stays on the page.
    setQuote(read ? quote : std::nullopt);
}

bool LogicGamePageModel::withStore(const std::function<void(TrainingStore &)> &call)
{
    // The local shared_ptr keeps the store alive until the call ends, even if the trainer lets go
    // of it meanwhile.
    const std::shared_ptr<TrainingStore> store = trainingStore();
    if (!store)
        return false;
    try {
        call(*store);
        return true;
    } catch (const KivoraError &failure) {
        // A damaged round was set aside: the level starts afresh at once, under the sentence.
        if (failure.message() == DamagedSaves::setAsideSentence && !m_reloadingSetAside) {
            // load() comes back through withStore(); the flag keeps a second set-aside failure in
            // there from reloading again without end.
            m_reloadingSetAside = true;
            if (m_round)
                load(int(m_round->difficulty), m_round->level);
            else
                load();
            m_reloadingSetAside = false;
        }
        // Set after the reload, because a successful load() clears the problem and would wipe the
        // sentence out.
        setProblem(failure.message());
    } catch (const std::exception &failure) {
        setProblem(logicPageFailureText(failure));
    }
    // Also false when the reload worked: `call` itself delivered nothing, and callers such as
    // play() would otherwise read an empty result.
    return false;
}

void LogicGamePageModel::load(int difficulty, int level)
{
    // A number that names no difficulty is passed on as absent, which leaves the choice to the
    // store.
    std::optional<ComputerDifficulty> chosenDifficulty;
    if (difficulty >= 0 && difficulty <= int(ComputerDifficulty::high))
        chosenDifficulty = ComputerDifficulty(difficulty);
    // Only -1 stands for an absent level; another number, even 0, reaches the store as given.
    std::optional<int> chosenLevel;
    if (level != -1)
        chosenLevel = level;
    std::optional<LogicRound> loaded;
    if (!withStore([&](TrainingStore &store) { loaded = store.loadLogicRound(logicKind(), chosenDifficulty, chosenLevel); }))
        return;
    setRound(*loaded);
    // Cleared before the offer is read, so that a failure of that read still shows.
    setProblem(std::nullopt);
    refreshQuote();
}

void LogicGamePageModel::refreshQuote()
{
    // A won round may keep its old quote, since ticketText() looks at the prize first.
    if (!m_active || !m_round || won())
        return;
    std::optional<GameRewardResult> quote;
    const bool read = withStore([&](TrainingStore &store) { quote = store.logicAwarded(*m_round); });
    setQuote(read ? quote : std::nullopt);
}

void LogicGamePageModel::play(const LogicMoveValue &move)
{
    if (!m_active || !m_round)
        return;
    std::optional<LogicRound> saved;
    // m_round is replaced only by what the store saved, so a failed move isn't shown as played.
    if (!withStore([&](TrainingStore &store) { saved = store.saveLogicRound(move.move(), *m_round); }))
        return;
    // won() reads m_round, so the old state and id are noted before setRound() replaces them. The
    // wallet signal marks the step from not won to won; a further move on a won round doesn't send
    // it again.
    const bool wasWon = won();
    const QUuid previousID = m_round->id;
    setRound(*saved);
    setProblem(std::nullopt);
    if (won() && !wasWon)
        emit refreshWallet();
    // Another id means that the store began a new round, whose offer has to be read; with the same
    // id the quote in hand stands.
    if (m_round->id != previousID)
        refreshQuote();
}

void LogicGamePageModel::requestRestart()
{
    if (!m_round)
        return;
    const FruitCode *code = std::get_if<FruitCode>(&m_round->state.puzzle);
    // A finished game has no progress to lose, so it restarts without asking. For the other kinds
    // get_if gives null, and only a win counts as finished.
    if (won() || (code && code->isLost()))
        play(LogicMoveValue(LogicMove::restart()));
    else
        setConfirmRestart(true);
}

void LogicGamePageModel::confirmedRestart()
{
    setConfirmRestart(false);
    play(LogicMoveValue(LogicMove::restart()));
}

void LogicGamePageModel::chooseDifficulty(int difficulty)
{
    if (m_round && int(m_round->difficulty) == difficulty)
        return;
    load(difficulty, 1);
}

void LogicGamePageModel::chooseLevel(int level)
{
    if (m_round)
        load(int(m_round->difficulty), level);
}

// Takes the same branches as nextStepText(), and the two must stay in step. If a difficulty has 10
// levels, level 9 leads to 10 and level 10 to level 1 of the next difficulty; after the last level
// of the highest one nothing happens.
void LogicGamePageModel::nextStep()
{
    if (!m_round || !won() || logicKind() == LogicGameKind::codeBreaker)
        return;
    if (m_round->level < logicKind().levelCount(m_round->difficulty))
        load(int(m_round->difficulty), m_round->level + 1);
    else if (m_round->difficulty != ComputerDifficulty::high)
        load(int(m_round->difficulty) + 1, 1);
}

void LogicGamePageModel::setRound(const LogicRound &round)
{
    // An empty optional equals no round, so the first round always gets through.
    if (m_round == round)
        return;
    m_round = round;
    emit roundChanged();
    // ticketText() depends on the round's prize and puzzle as well as on the quote.
    emit prizeChanged();
}

void LogicGamePageModel::setQuote(const std::optional<GameRewardResult> &quote)
{
    if (m_quote == quote)
        return;
    m_quote = quote;
    emit prizeChanged();
}

void LogicGamePageModel::setProblem(const std::optional<QString> &problem)
{
    if (m_problem == problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

QString LogicGamePageModel::title() const
{
    return logicKind().title();
}

QString LogicGamePageModel::symbol() const
{
    return logicKind().symbol();
}

QStringList LogicGamePageModel::difficultyTitles()
{
    QStringList titles;
    for (ComputerDifficulty difficulty : allComputerDifficulties)
        titles.append(difficultyLabel(difficulty));
    return titles;
}

QStringList LogicGamePageModel::levelTitles() const
{
    QStringList titles;
    if (!m_round || logicKind() == LogicGameKind::codeBreaker)
        return titles;
    const int count = logicKind().levelCount(m_round->difficulty);
    for (int level = 1; level <= count; ++level)
        titles.append(QStringLiteral("第 %1 关").arg(level));
    return titles;
}

// A settled prize goes before any quote, then come the cases without a line, then the offer. A
// quote of 0 with a reason still gives a line; 0 without one gives none.
QString LogicGamePageModel::ticketText() const
{
    if (!m_round)
        return {};
    if (m_round->prize)
        return GameRewards::resultText(m_round->prize->amount, m_round->prize->reason);
    const FruitCode *code = std::get_if<FruitCode>(&m_round->state.puzzle);
    // A level that pays nothing for no stated reason shows no prize line.
    const bool paysNothingSilently = m_quote && m_quote->amount <= 0 && m_quote->reason.isEmpty();
    if (!m_quote || paysNothingSilently || (code && code->isLost()))
        return {};
    const QString accomplishment = code ? QStringLiteral("解出") : QStringLiteral("首次通关");
    return GameRewards::offerText(accomplishment, m_quote->amount, m_quote->reason);
}

QString LogicGamePageModel::nextStepText() const
{
    // won() implies that a round exists, so m_round can be read below without another check.
    if (!won() || logicKind() == LogicGameKind::codeBreaker)
        return {};
    if (m_round->level < logicKind().levelCount(m_round->difficulty))
        return QStringLiteral("下一关");
    if (m_round->difficulty == ComputerDifficulty::high)
        return {};
    // The highest difficulty has returned above, so adding 1 still names a valid one.
    return QStringLiteral("挑战") + difficultyLabel(ComputerDifficulty(int(m_round->difficulty) + 1))
           + QStringLiteral("难度");
}

QString LogicGamePageModel::restartText() const
{
    return logicKind() == LogicGameKind::codeBreaker ? QStringLiteral("换一个密码") : QStringLiteral("重新开始");
}

QString LogicGamePageModel::restartQuestion() const
{
    return logicKind() == LogicGameKind::codeBreaker ? QStringLiteral("放弃本局，换一个新密码？")
                                                     : QStringLiteral("清空本关进度，重新开始？");
}

} // namespace kivora
