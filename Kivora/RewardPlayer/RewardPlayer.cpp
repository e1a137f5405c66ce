/*
 * Controls one child's viewing from selection to close: it starts, pauses, rests and stops the
 * shown player and settles watched time on the way. Pausing and stopping both pass through
 * `rest()`, which saves the position and either suspends the player for later or closes it.
 * `m_epoch` ties delayed work to the state it was started in; raising it makes older callbacks
 * give up. Window and system signals lead to a pause, and household changes to a stop or a fresh
 * accounting step. The order matters throughout: time is settled before the rest, and the
 * selection, child and store are cleared only after it.
 */
#include "Kivora/RewardPlayer/RewardPlayer.h"

#include "Kivora/RewardPlayer/RewardMediaFactory.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Session/ChildSession.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "KivoraPlatform/SystemEvents/SleepDelayLock.h"
#include "KivoraPlatform/SystemEvents/SystemEvents.h"

#include <QGuiApplication>
#include <QTimer>

#include <cmath>

namespace kivora {

namespace {

const QString autoRestText = QStringLiteral("已自动休息，回来后可以继续观看");

/// The assignment check of a player that was given none: nothing confirms a child's rules.
QCoro::Task<RewardPlayer::AssignmentAnswer> noAssignmentCheck(QUuid, TrainingStore &)
{
    // The `co_return` below is never reached, but it makes this function a coroutine, so the
    // failure is delivered when the task is awaited and not at the call.
    throw PairingFailure(QStringLiteral("需要重新连接家长设置"));
    co_return RewardPlayer::AssignmentAnswer();
}

// Fills the empty callbacks so that they can be called without a test. `videoVisible` and the
// service pointers stay unset on purpose: unset, the first means the host window decides, and the
// others are looked up at first use.
RewardPlayer::Services withProgramServices(RewardPlayer::Services services)
{
    if (!services.assignmentCheck)
        services.assignmentCheck = noAssignmentCheck;
    if (!services.makeMedia)
        services.makeMedia = makeRewardMedia;
    if (!services.signedInChild)
        services.signedInChild = [] { return ChildSession::shared().selected(); };
    if (!services.profiles)
        services.profiles = [] { return ChildSession::shared().profiles(); };
    if (!services.showProblem)
        services.showProblem = [](const QString &text) { ChildSession::shared().setError(text); };
    return services;
}

} // namespace

RewardPlayer &RewardPlayer::shared()
{
    // Never deleted, so the destructor does not run for the shared player at program exit.
    static RewardPlayer *player = new RewardPlayer;
    return *player;
}

RewardPlayer::RewardPlayer(QObject *parent)
    : RewardPlayer(Services{}, parent)
{
}

RewardPlayer::RewardPlayer(Services services, QObject *parent)
    : QObject(parent)
    , m_services(withProgramServices(std::move(services)))
{
}

void RewardPlayer::setAssignmentCheck(AssignmentCheck check)
{
    // An empty check falls back to the one that always fails, so the stored function can be called
    // at any time.
    m_services.assignmentCheck = check ? std::move(check) : AssignmentCheck(noAssignmentCheck);
}

RewardPlayer::~RewardPlayer()
{
    // Disconnected first, so that no window or system signal starts a pause while the players are
    // being closed.
    removeObservers();
    for (auto &[id, tab] : m_libraryTabs)
        tab.player->close();
    if (m_media)
        m_media->close();
    if (m_suspendedTab)
        m_suspendedTab->close();
}

RewardPlayer::Instant RewardPlayer::monotonicNow()
{
    // Uptime is in seconds and is rounded to whole nanoseconds: 12.5 becomes 12,500,000,000.
    return Instant(qint64(std::llround(Clock::current().uptime() * 1e9)));
}

bool RewardPlayer::holdsSleepDelay() const
{
    return m_sleepDelay && m_sleepDelay->held();
}

// The program's own services are reached on first use, so that merely making the player
// (the learning lock does, for its full-screen switch) opens no bus, journal or library.

MacActivityLog &RewardPlayer::activityLog() const
{
    return m_services.activityLog ? *m_services.activityLog : MacActivityLog::shared();
}

MacVideoLibrary &RewardPlayer::videoLibrary() const
{
    return m_services.library ? *m_services.library : MacVideoLibrary::shared();
}

SystemEvents &RewardPlayer::systemEvents() const
{
    return m_services.systemEvents ? *m_services.systemEvents : SystemEvents::shared();
}

SleepDelayLock &RewardPlayer::sleepDelay()
{
    if (!m_sleepDelay) {
        m_sleepDelay = std::make_unique<SleepDelayLock>(m_services.systemBus.value_or(QDBusConnection::systemBus()),
                                                        QStringLiteral("Kivora"),
                                                        QStringLiteral("观看计时在睡眠前暂停"));
    }
    return *m_sleepDelay;
}

// --- Queries -------------------------------------------------------------------------------

std::optional<VideoEntry> RewardPlayer::selectedWebsite() const
{
    if (m_selection && m_selection->site())
        return m_selection->site()->entry;
    return std::nullopt;
}

std::optional<LibraryVideo> RewardPlayer::selectedLibraryVideo() const
{
    if (m_selection && m_selection->video())
        return *m_selection->video();
    return std::nullopt;
}

// Finding the tab by video id is not enough. It must also belong to the watching child and hold
// the same source and sharing family as the selection; a tab opened before such a change is
// treated as absent, and `restLibraryTab()` then closes it.
RewardPlayer::LibraryTab *RewardPlayer::currentLibraryTab()
{
    const std::optional<LibraryVideo> video = selectedLibraryVideo();
    if (!video || !m_watchProfile)
        return nullptr;
    const auto found = m_libraryTabs.find(video->id);
    if (found == m_libraryTabs.end())
        return nullptr;
    LibraryTab &tab = found->second;
    if (tab.profile != m_watchProfile->id || !(tab.video.source == video->source)
        || tab.video.sharedFamily != video->sharedFamily)
        return nullptr;
    return &tab;
}

bool RewardPlayer::isShowing(const RewardSelection &selection) const
{
    if (!m_selection || !(m_selection->id() == selection.id()))
        return false;
    // Equal ids settle the matter unless a web site asks for a certain start page. Then the shown
    // view, or else the suspended one, must stand at exactly that address.
    if (!selection.site() || !selection.site()->startPage)
        return true;
    const ViewingMedia *view = m_media ? m_media.get() : m_suspendedTab.get();
    return view && view->address().isValid() && view->address() == *selection.site()->startPage;
}

bool RewardPlayer::canCountWatchTime() const
{
    if (m_services.videoVisible)
        return m_services.videoVisible();
    return hostWindowWatchable();
}

// All three must hold: the application is active, the window exists and is not minimised, and the
// window itself has the focus. A null `m_hostWindow`, also after the window was destroyed, counts
// as not watchable.
bool RewardPlayer::hostWindowWatchable() const
{
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    if (!m_hostWindow || (m_hostWindow->windowStates() & Qt::WindowMinimized))
        return false;
    return m_hostWindow->isActive();
}

std::optional<QUuid> RewardPlayer::signedInChild() const
{
    return m_services.signedInChild();
}

void RewardPlayer::showProblem(const QString &text)
{
    m_services.showProblem(text);
}

// --- Starting, pausing, resting, stopping ---------------------------------------------------

void RewardPlayer::startWatching(const ChildProfile &profile, const RewardSelection &selection, TrainingStore *store)
{
    // For the same child a library video's paused tab survives the change of selection. For
    // another child every tab is closed, so no player is carried over. This runs before the new
    // values are set, because stopping still settles against the old store and session.
    if (!m_watchProfile || m_watchProfile->id == profile.id)
        stopViewing();
    else
        closeLibraryTabs();
    m_watchProfile = profile;
    m_selection = selection;
    emit selectionChanged();
    m_beganViewing = false;
    m_reachedEnd = false;
    m_store = store;
    // A new session id goes with a sequence restarted at 0 and an empty fraction, so no part of a
    // second passes from one viewing to the next.
    m_session = QUuid::createUuid();
    m_seq = 0;
    m_fraction = Instant(0);
    m_reminded.clear();
    m_seen.clear();
    setMessage(QString());
    setTab(Tab::video);
    setRemaining(0);
    setFreeWatchedSeconds(std::nullopt);
    // With neither a window nor a visibility callback nothing could tell whether the child sees
    // the video, so the new selection is dropped again at once.
    if (!m_hostWindow && !m_services.videoVisible) {
        closeLibraryTabs();
        return;
    }
    registerObservers();
    openSelection();
}

// Returning to the video opens the selection again, while leaving it pauses with the player kept.
// The tab is set before either, and repeating the current tab does nothing.
void RewardPlayer::switchTab(Tab tab)
{
    if (!m_selection || m_tab == tab)
        return;
    setTab(tab);
    if (tab == Tab::video) {
        openSelection();
        return;
    }
    exitMovieFullscreen();
    pause(QStringLiteral("已暂停观看"), true);
}

void RewardPlayer::pause(const QString &message, bool keepTab)
{
    if (m_checking) {
        // Cancels a running check: its epoch no longer matches. This comes before the resting test
        // because a check can run while the player still rests.
        ++m_epoch;
        setChecking(false);
    }
    if (m_resting)
        return;
    try {
        settle(monotonicNow());
    } catch (const std::exception &failure) {
        // Passes false because settling has just failed and would only be tried again.
        stopWithMessage(QString::fromUtf8(failure.what()), false);
        return;
    }
    rest(keepTab);
    // Shows the reward allowance, never below zero: 120 stays 120 and -3 becomes 0. A free video
    // keeps the value already shown, as it does not draw on the allowance.
    if (!selectionIsFree())
        setRemaining(m_allowance < 1 ? 0 : m_allowance);
    setMessage(message);
}

// Common end of every pause and stop. The journal record is finished and the position saved while
// the player is still in place; only then is it suspended or closed. Raising the epoch also
// disarms a pending delayed close. It does not settle time, so callers do that first.
void RewardPlayer::rest(bool keepTab)
{
    logFinishedWatch(m_watchSession.finish(monotonicNow()));
    if (!keepTab)
        exitMovieFullscreen();
    savePlaybackPosition();
    restLibraryTab(keepTab);
    setResting(true);
    m_tickerRunning = false;
    ++m_epoch;
    setChecking(false);
    m_refreshing = false;
    if (m_sleepDelay)
        m_sleepDelay->release();
    restMedia(keepTab);
    emit viewChanged();
}

void RewardPlayer::savePlaybackPosition()
{
    ViewingMedia *player = m_media.get();
    if (!player) {
        // A web site's view lives in `m_media`, a library video's player in its tab, so the tab is
        // asked only when no view is shown.
        if (LibraryTab *tab = currentLibraryTab())
            player = tab->player.get();
    }
    if (!player)
        return;
    try {
        player->savePosition();
    } catch (const std::exception &failure) {
        // The failure is shown and not passed on, so that the rest of `rest()` still runs.
        showProblem(QString::fromUtf8(failure.what()));
    }
}

void RewardPlayer::restLibraryTab(bool keepTab)
{
    const std::optional<LibraryVideo> video = selectedLibraryVideo();
    if (!video)
        return;
    // Without `keepTab`, or when the tab no longer matches the selection, the player is closed
    // instead of suspended.
    LibraryTab *tab = keepTab ? currentLibraryTab() : nullptr;
    if (!tab) {
        closeTabPlayer(video->id);
        return;
    }
    try {
        tab->player->setSuspended(true);
    } catch (const std::exception &) {
        // A movie that cannot pause is built anew by the next opening.
        closeTabPlayer(video->id);
    }
}

void RewardPlayer::restMedia(bool keepTab)
{
    // The shown view goes before an older suspended one. When a resting player is rested again, as
    // in a stop after a pause, `m_media` is empty and the suspended view is taken up here, to be
    // kept or closed.
    std::unique_ptr<ViewingMedia> view = m_media ? std::move(m_media) : std::move(m_suspendedTab);
    m_media.reset();
    m_suspendedTab.reset();
    if (!view)
        return;
    if (keepTab) {
        try {
            view->setSuspended(true);
            // Moved only after suspending succeeded; if that throws, `view` still owns the page
            // and it is closed below.
            m_suspendedTab = std::move(view);
            return;
        } catch (const std::exception &) {
            // A page that cannot be suspended is closed and loaded anew.
        }
    }
    view->close();
}

void RewardPlayer::closeTabPlayer(const QUuid &videoID)
{
    const auto found = m_libraryTabs.find(videoID);
    if (found == m_libraryTabs.end())
        return;
    // The player is taken out and its entry erased before `close()`, so anything the closing sets
    // off finds the tab already gone.
    std::unique_ptr<ViewingMedia> player = std::move(found->second.player);
    m_libraryTabs.erase(found);
    player->close();
    emit viewChanged();
}

// Ends the viewing and returns to the catalog. A paused viewing is already settled, so settling is
// skipped while resting. `recordFinalSecond()` needs the store and `rest()` needs the selection
// and child, hence these are cleared last. A second call finds no selection and does nothing.
void RewardPlayer::stop(bool keepTab)
{
    if (!m_selection)
        return;
    exitMovieFullscreen();
    if (!m_resting) {
        try {
            settle(monotonicNow());
        } catch (const std::exception &failure) {
            showProblem(QString::fromUtf8(failure.what()));
        }
    }
    recordFinalSecond();
    rest(keepTab);
    removeObservers();
    m_selection.reset();
    emit selectionChanged();
    m_watchProfile.reset();
    m_store = nullptr;
    setTab(Tab::catalog);
    setRemaining(0);
}

void RewardPlayer::recordFinalSecond()
{
    // A last half second or more of reward viewing counts as a whole second.
    if (selectionIsFree() || !m_store || m_fraction < std::chrono::milliseconds(500) || m_allowance <= 0)
        return;
    try {
        m_store->recordWatch(1, m_session, m_seq, m_wall);
    } catch (const std::exception &failure) {
        showProblem(QString::fromUtf8(failure.what()));
    }
}

void RewardPlayer::stopViewing()
{
    // Only a library video keeps its paused player; a web site's view is closed.
    stop(m_selection && m_selection->video());
}

void RewardPlayer::stopWithMessage(const QString &message, bool settleFirst)
{
    if (!m_selection)
        return;
    QString text = message;
    if (settleFirst && !m_resting) {
        try {
            settle(monotonicNow());
        } catch (const std::exception &failure) {
            text = QString::fromUtf8(failure.what());
        }
    }
    // Resting comes before `m_watchProfile` is cleared, because finding the library tab whose
    // position is saved needs the child. The selection stays until the delayed close, so the
    // message has something to stand with.
    rest(false);
    setMessage(text);
    m_watchProfile.reset();
    startDelayedClose();
}

void RewardPlayer::startDelayedClose()
{
    // Taken after `rest()` has raised the epoch. If it was 7 here and another rest makes it 8
    // within the three seconds, the timer does nothing and a newer viewing is left alone.
    const int epoch = m_epoch;
    QTimer::singleShot(std::chrono::seconds(3), this, [this, epoch] {
        if (epoch == m_epoch)
            stop(false);
    });
}

void RewardPlayer::closeLibraryTab(const QUuid &videoID)
{
    const std::optional<LibraryVideo> video = selectedLibraryVideo();
    // For the selected video this already closes its player, and the call below then finds no
    // entry. For any other tab only the call below acts.
    if (video && video->id == videoID)
        stop(false);
    closeTabPlayer(videoID);
}

void RewardPlayer::closeLibraryTabs()
{
    stop(false);
    // The tabs are moved into a local map first, so code that runs while the players close sees an
    // empty list and cannot disturb the loop.
    std::map<QUuid, LibraryTab> tabs = std::move(m_libraryTabs);
    m_libraryTabs.clear();
    for (auto &[id, tab] : tabs)
        tab.player->close();
    // `stop()` returns early without a selection, so the resting state is ensured here too.
    if (!m_resting)
        setResting(true);
    setRemaining(0);
    emit libraryTabsClosed();
    emit viewChanged();
}

void RewardPlayer::closeTabs(const QUuid &cacheID)
{
    // The ids are collected first because `closeLibraryTab()` erases from the map being walked. A
    // tab without a cache entry never matches.
    QList<QUuid> keys;
    for (const auto &[id, tab] : m_libraryTabs) {
        if (tab.cacheID == cacheID)
            keys.append(id);
    }
    for (const QUuid &id : keys)
        closeLibraryTab(id);
}

// --- Household changes ---------------------------------------------------------------------

void RewardPlayer::applyHouseholdChange(const QUuid &profileID, const MacAssignment &assignment)
{
    // Changes for another child, or with no viewing and store, are ignored.
    if (!m_watchProfile || m_watchProfile->id != profileID || !m_store)
        return;
    RewardRules rules;
    try {
        rules = m_store->appliedRules();
    } catch (const std::exception &) {
        return;   // the next household sync tries again
    }
    // Viewing that began without a family link cannot go on under one, so the child has to start
    // again.
    if (!m_paired && !m_resting) {
        stopWithMessage(QStringLiteral("已关联家庭，请重新开始观看"), true);
        return;
    }
    bool newEnd = false;
    for (const RewardCommand &command : assignment.child.commands.value_or(QList<RewardCommand>{})) {
        if (command.action != RewardCommand::Action::endViewing)
            continue;
        // A command ends viewing only the first time its id is met. One that arrives before
        // viewing began is merely noted, so when the next change repeats it, it does not end the
        // viewing that has begun since.
        newEnd = newEnd || !m_seen.contains(command.id);
        m_seen.insert(command.id);
    }
    m_rules = rules;
    if (m_beganViewing && newEnd) {
        stopWithMessage(QStringLiteral("家长已结束这次观看"), true);
    } else if (!m_beganViewing) {
        // Settling is forced only while viewing runs; a resting player has nothing new to charge.
        tick(!m_resting);
    } else if (const std::optional<QString> blocked = rulesBlockMessage()) {
        stopWithMessage(*blocked, true);
    } else if (selectionPermitted(m_rules)) {
        tick(!m_resting);
    } else {
        stopWithMessage(rulesBlockMessage().value_or(QStringLiteral("视频入口已经更新")), true);
    }
}

// --- Observers -----------------------------------------------------------------------------

void RewardPlayer::registerObservers()
{
    // Old connections go first, so that repeated starts do not make one signal act twice.
    removeObservers();
    if (m_hostWindow) {
        m_observers << connect(m_hostWindow, &QWindow::activeChanged, this, &RewardPlayer::hostActivityChanged);
        m_observers << connect(m_hostWindow, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            if (!(state & Qt::WindowFullScreen))
                windowLeftFullscreen();
            if (state & Qt::WindowMinimized)
                suspendForSystem();
        });
        m_observers << connect(m_hostWindow, &QWindow::visibleChanged, this, [this](bool visible) {
            // Hiding the window closes every tab, whereas minimising it only pauses.
            if (!visible)
                closeLibraryTabs();
        });
    }
    SystemEvents *events = &systemEvents();
    m_observers << connect(events, &SystemEvents::willSleep, this, &RewardPlayer::suspendForSystem);
    m_observers << connect(events, &SystemEvents::screenSleep, this, [this](bool asleep) {
        if (asleep)
            suspendForSystem();
    });
    m_observers << connect(events, &SystemEvents::sessionBecameInactive, this, &RewardPlayer::suspendForSystem);
    m_observers << connect(events, &SystemEvents::sessionLocked, this, &RewardPlayer::suspendForSystem);
    m_observers << connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                           [this](Qt::ApplicationState state) {
                               if (state != Qt::ApplicationActive)
                                   suspendForSystem();
                           });
}

void RewardPlayer::removeObservers()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_observers))
        disconnect(connection);
    m_observers.clear();
}

// Several signals may arrive for one sleep or lock. The first rests the player and `pause()`
// returns early for the others.
void RewardPlayer::suspendForSystem()
{
    pause(autoRestText, true);
}

void RewardPlayer::hostActivityChanged()
{
    if (m_hostWindow && m_hostWindow->isActive())
        return;
    // Focus may be moving to a full-screen video of our own: look again on the next turn.
    const int epoch = m_epoch;
    QPointer<RewardPlayer> player(this);
    QTimer::singleShot(0, this, [player, epoch] {
        // The pause happens only if no rest or restart came in between and the video still cannot
        // be seen.
        if (player && epoch == player->m_epoch && !player->canCountWatchTime())
            player->pause(autoRestText, true);
    });
}

// --- Observable setters --------------------------------------------------------------------

void RewardPlayer::setResting(bool resting)
{
    // An unchanged value sends no signal. As in the setters below, the new value is stored before
    // the signal, so a slot reading it back gets the current one.
    if (m_resting == resting)
        return;
    m_resting = resting;
    emit restingChanged();
}

void RewardPlayer::setRemaining(qint64 remaining)
{
    if (m_remaining == remaining)
        return;
    m_remaining = remaining;
    emit remainingChanged();
}

void RewardPlayer::setMessage(const QString &message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

void RewardPlayer::setChecking(bool checking)
{
    if (m_checking == checking)
        return;
    m_checking = checking;
    emit checkingChanged();
}

void RewardPlayer::setTab(Tab tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    emit tabChanged();
}

void RewardPlayer::setFreeWatchedSeconds(std::optional<qint64> seconds)
{
    if (m_freeWatchedSeconds == seconds)
        return;
    m_freeWatchedSeconds = seconds;
    emit freeWatchedSecondsChanged();
}

} // namespace kivora
