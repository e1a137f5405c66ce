/*
 * Runs the letter-rain page on a session it is handed: start() puts a round in the session, step()
 * and pressLetter() advance it by the clock, and settle() gives a finished round to the store and
 * keeps the prize in the session. Round and prize live in the session, while bursts and the best
 * score belong to the page. Play advances only while running() is true, which needs an active page
 * and a playing round. While no round exists, reload() keeps the best score and the prize offer
 * fresh.
 */
#include "Kivora/MiniGames/LetterRainPageModel.h"

#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Clock/Clock.h"

namespace kivora {

static double letterRainUptime()
{
    // Rounds, bursts and m_uptime all take their times from here, so they can be subtracted from
    // one another.
    return Clock::current().uptime();
}

LetterRainPageModel::LetterRainPageModel(QObject *parent) : GamePageModel(parent)
{
    connect(this, &GamePageModel::activeChanged, this, &LetterRainPageModel::updateRunning);
    // A PIN request pauses a playing round; start() refuses to begin one while the request is
    // open.
    connect(&PINChallenge::shared(), &PINChallenge::requestChanged, this, [this] {
        if (verificationPending())
            pause();
    });
}

LetterRainPageModel::~LetterRainPageModel() = default;

void LetterRainPageModel::setSession(LetterRainSession *session)
{
    if (session == m_session)
        return;
    // Without this, changes in the old session would still reach the page.
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    followSession();
    emit sessionChanged();
    updateRunning();
    emit accuracyChanged();
}

void LetterRainPageModel::followSession()
{
    if (!m_session)
        return;
    connect(m_session, &LetterRainSession::roundChanged, this, [this] {
        updateRunning();
        emit accuracyChanged();
    });
    connect(m_session, &LetterRainSession::difficultyChanged, this, &LetterRainPageModel::reload);
}

bool LetterRainPageModel::running() const
{
    return active() && m_session && m_session->round() && m_session->round()->phase == LetterRainRound::Phase::playing;
}

void LetterRainPageModel::updateRunning()
{
    const bool isRunning = running();
    // m_wasRunning holds the last announced state, so repeated round changes while play goes on
    // send no signal.
    if (isRunning != m_wasRunning) {
        m_wasRunning = isRunning;
        emit runningChanged();
    }
}

void LetterRainPageModel::setReduceMotion(bool reduceMotion)
{
    if (reduceMotion == m_reduceMotion)
        return;
    m_reduceMotion = reduceMotion;
    emit reduceMotionChanged();
}

QVariantList LetterRainPageModel::bursts() const
{
    QVariantList list;
    for (const Burst &burst : m_bursts) {
        list.append(QVariantMap{{"id", burst.id},
                                {"lane", burst.lane},
                                {"progress", burst.progress},
                                {"colorIndex", burst.id % 4},
                                {"start", burst.start}});
    }
    return list;
}

QString LetterRainPageModel::accuracyText() const
{
    if (!m_session || !m_session->round())
        return accuracyText(0, 0);
    return accuracyText(m_session->round()->hits, m_session->round()->attempts);
}

QString LetterRainPageModel::accuracyText(int hits, int attempts)
{
    if (attempts < 1)
        return QStringLiteral("—");
    // Rounded down: 2 hits in 3 attempts give 200 / 3 = 66%. The wider type keeps the product from
    // overflowing.
    return QString::number(qint64(hits) * 100 / attempts) + u'%';
}

bool LetterRainPageModel::verificationPending()
{
    return PINChallenge::shared().hasRequest();
}

void LetterRainPageModel::start()
{
    if (!active() || !m_session || verificationPending())
        return;
    if (!m_bursts.isEmpty()) {
        m_bursts.clear();
        emit burstsChanged();
    }
    setProblem(std::nullopt);
    // activated() takes a finished round with a prize as settled, so the old prize must go before
    // a new round starts.
    m_session->setPrize(std::nullopt);
    m_session->setRound(LetterRainRound::start(m_session->difficulty(), letterRainUptime()));
}

void LetterRainPageModel::pause()
{
    if (!m_session || !m_session->round() || m_session->round()->phase != LetterRainRound::Phase::playing)
        return;
    m_session->changeRound([](LetterRainRound &round) { round.phase = LetterRainRound::Phase::paused; });
}

void LetterRainPageModel::resume()
{
    if (!m_session || !m_session->round() || m_session->round()->phase != LetterRainRound::Phase::paused)
        return;
    const double now = letterRainUptime();
    m_session->changeRound([now](LetterRainRound &round) {
        // Moved to the present, so the time spent paused does not lie between lastTick and the
        // next tick.
        round.lastTick = now;
        round.phase = LetterRainRound::Phase::playing;
    });
}

void LetterRainPageModel::pressLetter(const QString &letter, bool repeated)
{
    if (!running())
        return;
    const double now = letterRainUptime();
    const std::optional<LetterRainRound::Drop> hit =
        m_session->changeRound([&](LetterRainRound &round) { return round.press(letter, repeated, now); });
    if (hit && !m_reduceMotion) {
        const LetterRainRound &round = *m_session->round();
        // The share of the fall already done: born at 10 and hit at game time 13, with a fall time
        // of 6, gives 0.5.
        const double progress = (round.gameTime - hit->birth) / LetterRainRound::fallTime(round.difficulty);
        m_bursts.append({hit->id, hit->lane, progress, now});
        emit burstsChanged();
        // Brings the page's clock up to the burst's start, so the burst's age does not begin below
        // zero.
        m_uptime = now;
        emit uptimeChanged();
    }
    // A press can end the round, and step() would then return early because running() is false, so
    // it is settled here.
    if (m_session->round()->phase == LetterRainRound::Phase::finished)
        settle();
}

void LetterRainPageModel::step()
{
    if (!running())
        return;
    const double now = letterRainUptime();
    m_session->changeRound([now](LetterRainRound &round) { round.tick(now); });
    m_uptime = now;
    emit uptimeChanged();
    // Bursts age out only here, so none expire while the round is paused; start() and leave()
    // clear what is left.
    if (m_bursts.removeIf([now](const Burst &burst) { return now - burst.start >= burstSeconds; }) > 0)
        emit burstsChanged();
    if (m_session->round() && m_session->round()->phase == LetterRainRound::Phase::finished)
        settle();
}

void LetterRainPageModel::settle()
{
    if (!m_session || !m_session->round() || m_session->round()->phase != LetterRainRound::Phase::finished)
        return;
    const LetterRainRound round = *m_session->round();
    std::optional<GameRewardResult> result;
    int best = m_best;
    // On failure the prize is not set, which lets activated() or retry() settle the same round
    // later.
    if (!attempt([&](TrainingStore &store) {
            result = store.settleLetterRain(round);
            best = store.letterRainBest(round.difficulty);
        }))
        return;
    setBest(best);
    m_session->setPrize(result);
    setProblem(std::nullopt);
    emit walletRefreshRequested();
}

bool LetterRainPageModel::readBest(ComputerDifficulty difficulty)
{
    int best = m_best;
    const bool read = attempt([&](TrainingStore &store) { best = store.letterRainBest(difficulty); });
    if (read)
        setBest(best);
    return read;
}

void LetterRainPageModel::reload()
{
    if (!m_session)
        return;
    const ComputerDifficulty difficulty = m_session->difficulty();
    std::optional<GameRewardResult> offer;
    // A failed read of the best score skips the offer request. Either failure removes the quote
    // and returns before the problem would be cleared.
    if (!readBest(difficulty)
        || !attempt([&](TrainingStore &store) {
               offer = store.miniGamePrizeOffer(MiniGameKind::letterRain(), difficulty, Date::now());
           })) {
        setQuote(std::nullopt);
        return;
    }
    setQuote(offer);
    setProblem(std::nullopt);
}

void LetterRainPageModel::retry()
{
    if (m_session && m_session->round() && m_session->round()->phase == LetterRainRound::Phase::finished)
        settle();
    else
        reload();
}

void LetterRainPageModel::changeDifficulty()
{
    if (!m_session)
        return;
    m_session->setRound(std::nullopt);
    reload();
}

void LetterRainPageModel::leave()
{
    pause();
    if (!m_bursts.isEmpty()) {
        m_bursts.clear();
        emit burstsChanged();
    }
}

void LetterRainPageModel::refreshQuote()
{
    // A round in the session, even a finished one, keeps the offer from being reloaded here.
    if (active() && m_session && !m_session->round())
        reload();
}

void LetterRainPageModel::activated()
{
    if (!m_session)
        return;
    const auto &round = m_session->round();
    // No prize means the finished round still has to be settled.
    if (round && round->phase == LetterRainRound::Phase::finished && !m_session->prize()) {
        settle();
        return;
    }
    if (!round)
        reload();
    else
        readBest(m_session->difficulty());
}

void LetterRainPageModel::periodicRefresh()
{
    if (m_session && !m_session->round())
        reload();
}

void LetterRainPageModel::setBest(int best)
{
    if (best == m_best)
        return;
    m_best = best;
    emit bestChanged();
}

} // namespace kivora
