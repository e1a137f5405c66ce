// The free-video branch of the reward player's accounting: the family's daily budget of
// free library videos, counted in milliseconds of real playing.
#include "Kivora/RewardPlayer/RewardPlayer.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/FreeVideoUsage.h"
#include "KivoraCore/Wallet/WalletEvent.h"

namespace kivora {

// Charges free videos against a daily budget in milliseconds, read from a playback clock instead
// of the plain span since the mark. Starting a session resets that clock and fixes the family day;
// settling stores the session's running total, and a refresh rebuilds the budget around it. The
// rules must be loaded before a session starts, because they decide its day.
void RewardPlayer::startFreeSession()
{
    m_freeSession = QUuid::createUuid();
    m_freeClock = FreeVideoPlaybackClock();
    m_freeSavedMilliseconds = 0;
    m_freeDay = m_rules.familyDay(Date::now());
}

void RewardPlayer::settleFreeVideo(Instant now)
{
    if (!m_store)
        return;
    const Instant periodLeft = std::chrono::duration_cast<Instant>(
        std::chrono::duration<double>(std::max(0.0, m_boundary.secondsSince(m_wall))));
    const Instant end = std::min(cutOff(now), m_mark + periodLeft);
    const qint64 capped = std::min(m_freeClock.milliseconds(end), m_freeBudgetMilliseconds);
    // The stored figure is the session's total, not an increase, so a settle without growth writes
    // nothing.
    if (m_freeSavedMilliseconds < capped) {
        m_store->recordFreeVideoTime(m_freeDay, m_freeSession, capped);
        m_freeSavedMilliseconds = capped;
    }
    showFreeVideoTime(capped);
    m_mark = now;
    m_wall = Date::now();
}

void RewardPlayer::refreshFreeBudget(const ViewingState &state, TrainingStore &store, Date date)
{
    if (m_rules.familyDay(date) != m_freeDay)
        throw PairingFailure(QStringLiteral("已到新的家庭日期，请重新开始观看"));
    const FreeVideoUsage usage = store.freeVideoUsage(m_rules, date);
    const qint64 left = usage.limitMinutes * 60000 - usage.watchedMilliseconds;
    // The day's usage includes what this session saved. With a limit of 30 minutes, 600000 used
    // and 200000 of that saved here, 1200000 is left, 400000 came before and the budget is
    // 1400000.
    m_freeWatchedBeforeSession = usage.watchedMilliseconds - m_freeSavedMilliseconds;
    m_freeBudgetMilliseconds = std::max<qint64>(0, left) + m_freeSavedMilliseconds;
    showFreeVideoTime(m_freeSavedMilliseconds);
    if (m_rules.paused || WalletEvent::localPauseActive(state.dayEvents, m_rules, date))
        throw PairingFailure(QStringLiteral("家长暂停了观看"));
    if (!m_rules.isViewingTime(date))
        throw PairingFailure(QStringLiteral("现在是休息时间"));
    if (left <= 0)
        throw PairingFailure(QStringLiteral("今天的免费视频时间已用完"));
}

void RewardPlayer::showFreeVideoTime(qint64 milliseconds)
{
    const qint64 counted = std::min(milliseconds, m_freeBudgetMilliseconds);
    setFreeWatchedSeconds((counted + m_freeWatchedBeforeSession) / 1000);
    // Rounded up, so one millisecond left still shows as 1 and zero means the budget is used up.
    setRemaining((m_freeBudgetMilliseconds - counted + 999) / 1000);
}

} // namespace kivora
