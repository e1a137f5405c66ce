// The reward player's clock: the accounting step, the settling of reward time, the
// allowance, the stop conditions, the reminders and the family lease.
#include "Kivora/RewardPlayer/RewardPlayer.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Wallet/RewardReport.h"
#include "KivoraCore/Wallet/WalletEvent.h"
#include "KivoraCore/Wallet/WalletTotals.h"
#include "KivoraPlatform/Cloud/CloudError.h"

#include <QCoroTimer>
#include <QTimer>

#include <cmath>

namespace kivora {

namespace {


// Charges viewing time against an allowance while something is on screen. A timer that sets itself
// again runs one step: check the stop conditions, sample what plays, settle elapsed time into the
// store about every five seconds, and update the time left. Elapsed time is measured from a
// monotonic mark and a wall time that move together at every settle. The family lease is renewed
// alongside by a coroutine, and the epoch captured by timer and coroutine keeps outdated ones from
// touching a later viewing.
constexpr std::chrono::seconds settlePeriod{5};
// Renewal starts at 45 seconds and expiry comes at 120, which leaves 75 seconds for slow answers
// and retries.
constexpr std::chrono::seconds leaseRefreshAge{45};
constexpr std::chrono::seconds leaseExpiry{120};
constexpr double clockChangeTolerance = 5.0;
constexpr std::chrono::seconds leaseRetryPause{10};

struct Reminder {
    qint64 seconds;
    const char *text;
};
// When one step crosses both thresholds, both match and the one-minute text is set last, so the
// order from long to short matters.
constexpr Reminder reminders[] = {{300, "还可以看五分钟"}, {60, "还可以看一分钟"}};

double durationSeconds(RewardPlayer::Instant duration)
{
    return std::chrono::duration<double>(duration).count();
}

qint64 wholeSecondsOf(RewardPlayer::Instant duration)
{
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

bool isTransientCloudFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CloudError &error) {
        return error.isTransient();
    } catch (...) {
        return false;
    }
}

QString leaseFailureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QString();
    }
}

} // namespace

void RewardPlayer::runTicker()
{
    if (!m_tickerRunning || m_resting) {
        m_tickerRunning = false;
        return;
    }
    tick(false);
    if (m_resting || !m_tickerRunning) {
        m_tickerRunning = false;
        return;
    }
    const int epoch = m_epoch;
    QTimer::singleShot(tickPeriod, Qt::PreciseTimer, this, [this, epoch] {
        if (epoch == m_epoch)
            runTicker();
    });
}

void RewardPlayer::tick(bool force)
{
    if (m_resting || !m_store || !m_watchProfile)
        return;
    const Instant now = monotonicNow();
    const Instant elapsed = now - m_mark;
    const Date wallNow = Date::now();

    if (signedInChild() != m_watchProfile->id || m_tab != Tab::video || !canCountWatchTime()) {
        pause(QStringLiteral("已自动休息，回来后可以继续观看"), true);
        return;
    }
    if (const std::optional<QString> stop = stopCondition(now, elapsed, wallNow)) {
        stopWithMessage(*stop, true);
        return;
    }
    // Sampling comes before settling because it advances the free-video clock that a free settle
    // reads.
    trackWatch(now);
    const qint64 allowanceBefore = m_allowance;
    // The carried fraction counts toward the period: 4.6 seconds since the mark plus 0.4 carried
    // reaches 5 and settles.
    if ((force || elapsed + m_fraction >= settlePeriod) && !settleAndRecheck(now, wallNow))
        return;
    showRemaining(now, allowanceBefore);
    if (m_resting)
        return;
    if (m_paired && now - m_lease >= leaseRefreshAge && !m_refreshing) {
        m_refreshing = true;
        refreshFamilyLease(m_epoch, m_watchProfile->id, now);
    }
}

std::optional<QString> RewardPlayer::stopCondition(Instant now, Instant elapsed, Date wallNow) const
{
    if (m_paired && now - m_lease >= leaseExpiry)
        return QStringLiteral("需要重新连接家长设置");
    if (wallNow >= m_boundary || !m_rules.isViewingTime(wallNow))
        return QStringLiteral("已到家庭观看时段边界");
    // Both clocks ran for the same span unless someone set the wall clock.
    if (std::abs(wallNow.secondsSince(m_wall) - durationSeconds(elapsed)) > clockChangeTolerance)
        return QStringLiteral("设备时间已变化");
    return std::nullopt;
}

bool RewardPlayer::settleAndRecheck(Instant now, Date wallNow)
{
    try {
        // The settle's write reads what the checks need; without a write, one read does.
        std::optional<ViewingState> state = settle(now);
        if (ViewingMedia *player = m_media ? m_media.get()
                                           : (currentLibraryTab() ? currentLibraryTab()->player.get() : nullptr))
            player->savePosition();
        if (!state)
            state = m_store->viewingState();
        m_rules = state->rules;
        if (!selectionPermitted(m_rules)) {
            stopWithMessage(QStringLiteral("视频入口已经更新"), false);
            return false;
        }
        refreshAllowance(state->report, *m_store, wallNow);
    } catch (const std::exception &failure) {
        stopWithMessage(QString::fromUtf8(failure.what()), false);
        return false;
    }
    return true;
}

void RewardPlayer::showRemaining(Instant now, qint64 allowanceBefore)
{
    if (selectionIsFree()) {
        showFreeVideoTime(m_freeClock.milliseconds(now));
        if (m_remaining == 0)
            stopWithMessage(QStringLiteral("今天的免费视频时间已用完"), true);
        return;
    }
    // Between settles the allowance is not lowered, so unsettled time is taken off here: an
    // allowance of 302 with 2.4 seconds since the mark and nothing carried shows 300.
    const qint64 watched = wholeSecondsOf(now - m_mark + m_fraction);
    setRemaining(std::max<qint64>(0, m_allowance - watched));
    // A reminder is due when the time left crosses its threshold in a viewing that had that
    // much time. The allowance is taken from before this step's settle: the settle lowers it
    // to the time left, which would swallow a threshold crossed at a settling step.
    for (const Reminder &reminder : reminders) {
        // With 302 before the step and 5 settled, 297 is left and the five-minute text is due. A
        // viewing that began with 200 never shows it.
        if (m_remaining <= reminder.seconds && allowanceBefore >= reminder.seconds
            && !m_reminded.contains(int(reminder.seconds))) {
            m_reminded.insert(int(reminder.seconds));
            setMessage(QString::fromUtf8(reminder.text));
        }
    }
    if (m_remaining == 0)
        stopWithMessage(QStringLiteral("本次可看时长已经用完"), true);
}

RewardPlayer::Instant RewardPlayer::cutOff(Instant now) const
{
    // Time after an expired family lease never counts.
    const Instant expiry = m_lease + leaseExpiry;
    return m_paired && expiry < now ? expiry : now;
}

std::optional<ViewingState> RewardPlayer::settle(Instant now)
{
    if (selectionIsFree()) {
        settleFreeVideo(now);
        return std::nullopt;
    }
    if (!m_store)
        return std::nullopt;
    Instant watched = std::max(Instant(0), cutOff(now) - m_mark);
    // A span that runs past the viewing period counts only up to its boundary, measured from the
    // wall time of the last settle.
    const double periodLeft = std::max(0.0, m_boundary.secondsSince(m_wall));
    watched = std::min(watched, std::chrono::duration_cast<Instant>(std::chrono::duration<double>(periodLeft)));
    const Instant total = watched + m_fraction;
    const qint64 whole = wholeSecondsOf(total);
    const qint64 used = std::max<qint64>(0, std::min(whole, m_allowance));
    std::optional<ViewingState> recorded;
    if (used > 0) {
        // A throw here leaves the sequence number, the mark and the allowance as they were, so
        // nothing is taken as settled without a write.
        recorded = m_store->recordWatch(used, m_session, m_seq, m_wall);
        ++m_seq;
    }
    // Whole seconds beyond the allowance are dropped, not carried.
    m_fraction = total - std::chrono::seconds(whole);
    m_allowance -= used;
    m_mark = now;
    m_wall = Date::now();
    return recorded;
}

std::optional<QString> RewardPlayer::rulesBlockMessage() const
{
    if (m_rules.paused)
        return QStringLiteral("家长暂停了观看");
    if (!m_rules.isViewingTime(Date::now()))
        return QStringLiteral("现在是休息时间");
    return std::nullopt;
}

// Throws when viewing is blocked or nothing is left; an opening shows the text as a message, and
// the settling step turns it into a stop.
void RewardPlayer::refreshAllowance(const RewardReport &report, TrainingStore &store, Date date)
{
    if (selectionIsFree()) {
        refreshFreeBudget(report, store, date);
        return;
    }
    const bool library = m_selection && m_selection->video();
    if (const std::optional<QString> blocked = WalletEvent::viewingBlockReason(report.events, m_rules, library, date))
        throw PairingFailure(*blocked);
    const WalletTotals totals(report.events, m_rules.familyDay(date));
    m_allowance = totals.watchableSeconds(m_rules, date);
    if (m_allowance <= 0)
        throw PairingFailure(QStringLiteral("当前没有可用观看时长。"));
}

QCoro::Task<> RewardPlayer::refreshFamilyLease(int epoch, QUuid profile, Instant start)
{
    QPointer<RewardPlayer> self(this);
    std::exception_ptr failure;
    try {
        if (!m_store)
            throw PairingFailure(QStringLiteral("需要重新连接家长设置"));
        co_await m_services.assignmentCheck(profile, *m_store);
    } catch (...) {
        // The failure is kept for later because a coroutine cannot await inside a catch handler,
        // and the retry pause below has to.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        // The lease counts from when the check was started, not from its answer, so a slow reply
        // shortens it rather than stretching it.
        if (epoch == m_epoch)
            m_lease = start;
    } else if (epoch == m_epoch && isTransientCloudFailure(failure)) {
        setMessage(QStringLiteral("正在重新连接家长设置"));
        // The refreshing flag stays set through this pause, which spaces the retries; the lease
        // keeps ageing meanwhile and can still expire.
        co_await QCoro::sleepFor(leaseRetryPause);
        if (!self)
            co_return;
    } else if (epoch == m_epoch) {
        stopWithMessage(QStringLiteral("无法确认家庭规则：") + leaseFailureText(failure), true);
    }
    // After an epoch change the flag may belong to a later viewing's refresh, so it is left alone.
    if (epoch == m_epoch)
        m_refreshing = false;
}

} // namespace kivora
