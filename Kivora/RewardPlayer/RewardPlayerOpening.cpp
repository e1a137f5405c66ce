// Opening a selection: the permission checks, the player of the selection and the start
// of counting.
#include "Kivora/RewardPlayer/RewardPlayer.h"

#include "Kivora/RewardPlayer/ViewingBoundary.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraCore/Wallet/RewardReport.h"
#include "KivoraPlatform/SystemEvents/SleepDelayLock.h"

#include <QTimer>

namespace kivora {

namespace {

// Takes a chosen site or video from rest to counted viewing. An opening asks the assignment
// service for the rules, checks permission and allowance against them, then repeats these checks
// with the rules in the store before a player is shown and the clock is started. A refusal in
// these steps is thrown and ends as a message. State can change while the answer is awaited, so
// the epoch and the signed-in child are compared afterwards.
constexpr std::chrono::seconds openingTimeLimit{120};

// A video with vault media passes without a cache; for the others a missing cache means refusal.
bool cacheAllows(MacVideoLibrary &library, const LibraryVideo &video)
{
    if (video.vaultMedia())
        return true;
    const VideoCache *cache = library.cache();
    return cache && cache->allowsPlayback(video);
}

bool reviewAllows(const LibraryVideo &video)
{
    return !video.localReview || video.localReview->allowsPlayback();
}

} // namespace

bool RewardPlayer::selectionPermitted(const RewardRules &rules) const
{
    if (!m_selection)
        return false;
    if (const RewardSelection::Website *site = m_selection->site()) {
        const QList<VideoEntry> allowed = rules.allowedSites();
        return std::find(allowed.begin(), allowed.end(), site->entry) != allowed.end();
    }
    const LibraryVideo &video = *m_selection->video();
    if (video.sharedFamily) {
        const QList<ChildProfile> profiles = m_services.profiles();
        const bool member = std::any_of(profiles.begin(), profiles.end(), [&](const ChildProfile &profile) {
            return m_watchProfile && profile.id == m_watchProfile->id && profile.available
                   && profile.family == video.sharedFamily;
        });
        if (!member)
            return false;
    }
    const std::shared_ptr<VideoLibrary> library = videoLibrary().library();
    if (!library)
        return false;
    const QList<LibraryVideo> videos = library->videos();
    // The selection's copy may be outdated, so review and cache are judged on the library's
    // current entry, which must still match in source, family and cache use.
    return std::any_of(videos.begin(), videos.end(), [&](const LibraryVideo &current) {
        return current.id == video.id && current.sharedFamily == video.sharedFamily && current.source == video.source
               && current.usesCache() == video.usesCache() && reviewAllows(current)
               && cacheAllows(videoLibrary(), current);
    });
}

QCoro::Task<> RewardPlayer::openSelection()
{
    if (m_tab != Tab::video || !m_resting || m_checking || !m_watchProfile || !m_store || !m_selection)
        co_return;
    setChecking(true);
    const int epoch = m_epoch;
    const Instant start = monotonicNow();
    const QUuid profile = m_watchProfile->id;
    QPointer<RewardPlayer> self(this);

    std::optional<AssignmentAnswer> link;
    QString failure;
    try {
        link = co_await m_services.assignmentCheck(profile, *m_store);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    try {
        if (!link)
            throw PairingFailure(failure);
        // The answer belongs to the child and the epoch that asked; if either has changed, the
        // opening ends without a message.
        if (epoch != m_epoch || m_tab != Tab::video || signedInChild() != profile || !m_store) {
            endChecking(epoch);
            co_return;
        }
        if (!canCountWatchTime()) {
            setMessage(QStringLiteral("回到播放窗口后可以继续观看"));
            endChecking(epoch);
            co_return;
        }
        m_paired = link->paired;
        if (!selectionPermitted(link->rules))
            throw PairingFailure(QStringLiteral("家长已移除这个入口。"));
        m_rules = link->rules;
        // Must follow the new rules and precede the allowance: the session takes its family day
        // from the rules, and the free budget refuses a day that differs.
        if (selectionIsFree())
            startFreeSession();
        refreshAllowance(m_store->rewardReport(), *m_store, Date::now());
        if (!confirmOpening(epoch, start)) {
            endChecking(epoch);
            co_return;
        }
        // The store may hold other rules than the answer carried; an unequal generation refuses
        // the opening instead of mixing the two.
        m_rules = m_store->appliedRules();
        const RewardReport report = m_store->rewardReport();
        if (report.generation != link->generation || !selectionPermitted(m_rules))
            throw PairingFailure(QStringLiteral("家庭设置已变化，请重新选择网站。"));
        refreshAllowance(report, *m_store, Date::now());
        if (!selectionIsFree())
            setRemaining(m_allowance);
        // The player is shown before counting starts, so a failure to open it throws past the
        // clock and no time is charged.
        showSelection();
        emit viewChanged();
        startCounting();
    } catch (const std::exception &error) {
        if (epoch == m_epoch)
            setMessage(QString::fromUtf8(error.what()));
    }
    endChecking(epoch);
}

// Time is taken on the monotonic clock: an opening that has lasted 120 seconds or more is dropped
// even when all else still holds.
bool RewardPlayer::confirmOpening(int epoch, Instant start) const
{
    return epoch == m_epoch && m_tab == Tab::video && canCountWatchTime() && m_watchProfile
           && signedInChild() == m_watchProfile->id && monotonicNow() - start < openingTimeLimit
           && selectionPermitted(m_rules) && !rulesBlockMessage();
}

void RewardPlayer::showSelection()
{
    if (const RewardSelection::Website *site = m_selection->site()) {
        const QUrl address = site->startPage.value_or(QUrl(site->entry.url));
        if (!site->entry.isAcceptableURL(address))
            throw PairingFailure(QStringLiteral("此页面超出了家长允许的观看范围。"));
        // A kept page still inside the site resumes without loading again.
        if (m_suspendedTab && site->entry.isAcceptableURL(m_suspendedTab->address())) {
            // The kept player stays on the page it holds, even when the selection names another
            // start page. One that has left the site is closed below and a new one is made.
            m_media = std::move(m_suspendedTab);
            m_media->setSuspended(false);
            return;
        }
        if (m_suspendedTab) {
            m_suspendedTab->close();
            m_suspendedTab.reset();
        }
        m_media = m_services.makeMedia(*m_selection, m_watchProfile->id, 0, *m_store);
        takeMedia(*m_media);
        return;
    }
    openLibraryTab();
}

void RewardPlayer::openLibraryTab()
{
    const LibraryVideo &video = *m_selection->video();
    const std::shared_ptr<VideoLibrary> library = videoLibrary().library();
    if (!library)
        throw PairingFailure(QStringLiteral("视频已移除。"));
    if (!reviewAllows(video) || !cacheAllows(videoLibrary(), video))
        throw PairingFailure(QStringLiteral("视频尚未获准播放。"));
    if (LibraryTab *tab = currentLibraryTab()) {
        if (tab->player->ended())
            tab->player->replay();
        else
            tab->player->setSuspended(false);
    } else {
        // Clears a leftover tab under this id first, since emplace would keep an existing entry
        // and discard the new player.
        closeTabPlayer(video.id);
        const VideoBookmark bookmark = library->bookmark(m_watchProfile->id, video.id);
        const double startSeconds = bookmark.finished ? 0 : bookmark.seconds;
        LibraryTab opened{m_watchProfile->id, video,
                          m_services.makeMedia(*m_selection, m_watchProfile->id, startSeconds, *m_store), std::nullopt};
        opened.cacheID = opened.player->cacheEntry();
        // The functions set here hold the player's address; moving the tab into the map moves the
        // owning pointer, not the player.
        takeMedia(*opened.player);
        m_libraryTabs.emplace(video.id, std::move(opened));
    }
    m_reachedEnd = false;
}

void RewardPlayer::startCounting()
{
    m_wall = Date::now();
    // Mark, wall time and lease start from the same moment, so the first step sees no clock
    // difference and the time spent opening is not charged.
    m_mark = monotonicNow();
    m_lease = m_mark;
    m_boundary = viewingBoundary(m_rules, m_wall);
    // The pause before sleep must run before the machine sleeps.
    sleepDelay().take();
    // Rest must end before the first step, because the ticker stops at once while resting.
    setResting(false);
    setMessage(QString());
    m_beganViewing = true;
    m_tickerRunning = true;
    const int epoch = m_epoch;
    QTimer::singleShot(0, this, [this, epoch] {
        if (epoch == m_epoch)
            runTicker();
    });
}

void RewardPlayer::endChecking(int epoch)
{
    // An outdated opening must not clear the flag of one begun later.
    if (epoch == m_epoch)
        setChecking(false);
}

} // namespace kivora
