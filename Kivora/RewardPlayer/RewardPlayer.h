#pragma once

#include "Kivora/RewardPlayer/RewardSelection.h"
#include "Kivora/RewardPlayer/ViewingMedia.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Household/MacAssignment.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/Video/VideoWatchSession.h"
#include "KivoraCore/Wallet/RewardRules.h"
#include "KivoraCore/Wallet/ViewingState.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWindow>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kivora {

class MacActivityLog;
class MacVideoLibrary;
class RewardReport;
class SleepDelayLock;
class SystemEvents;
class TrainingStore;

/// The single controller of the child's video viewing: what the child watches, the open
/// library tabs with their players, the watch-time accounting against the reward allowance
/// or the family's free-video budget, the reminders and every stop condition, and the watch
/// journal.
///
/// All time is counted on one monotonic clock (Clock::uptime, which stands still while the
/// machine sleeps), and a logind delay inhibitor is held while viewing runs, so that the
/// pause before sleep runs before the machine sleeps. A sleep without that pause therefore
/// charges nothing either. GUI thread.
class RewardPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool resting READ resting NOTIFY restingChanged)
    Q_PROPERTY(int remaining READ remaining NOTIFY remainingChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)

public:
    using Instant = std::chrono::nanoseconds;
    enum class Tab { catalog, video };

    /// An open library-video tab.
    struct LibraryTab {
        /// The child it was opened for.
        QUuid profile;
        /// The video as it was when the tab was opened.
        LibraryVideo video;
        std::unique_ptr<ViewingMedia> player;
        /// The video-cache entry whose copy the player reads.
        std::optional<QUuid> cacheID;
    };

    /// What the assignment check answers for the watching child.
    struct AssignmentAnswer {
        RewardRules rules;
        qint64 generation = 0;
        /// The child is linked by a family, whose link must be confirmed while watching.
        bool paired = false;
    };

    /// Confirms the child's link with the family and reads its rules; throws the failure to show.
    using AssignmentCheck = std::function<QCoro::Task<AssignmentAnswer>(QUuid profile, TrainingStore &store)>;

    /// What the controller works with; each unset member is the program's own.
    struct Services {
        /// The assignment check, given by whoever makes the player (the program's asks the
        /// pairing); unset, no child's family rules can be confirmed and watching fails.
        AssignmentCheck assignmentCheck;
        /// Builds the player of a selection: the locked web view of a site, or a library tab's
        /// player starting at `startSeconds`. Throws the failure to show.
        std::function<std::unique_ptr<ViewingMedia>(const RewardSelection &selection, const QUuid &profile,
                                                    double startSeconds, TrainingStore &store)>
            makeMedia;
        /// The signed-in child (ChildSession::selected).
        std::function<std::optional<QUuid>()> signedInChild;
        /// The published child profiles (ChildSession::profiles).
        std::function<QList<ChildProfile>()> profiles;
        /// Shows a problem on the child home (ChildSession::setError).
        std::function<void(const QString &)> showProblem;
        /// Whether the child can see the video; the host window's state when unset.
        std::function<bool()> videoVisible;
        // Unset pointers stand for the program's shared services, reached on first use.
        MacActivityLog *activityLog = nullptr;
        MacVideoLibrary *library = nullptr;
        SystemEvents *systemEvents = nullptr;
        /// The bus of logind for the sleep delay.
        std::optional<QDBusConnection> systemBus;
    };

    static RewardPlayer &shared();

    explicit RewardPlayer(QObject *parent = nullptr);
    explicit RewardPlayer(Services services, QObject *parent = nullptr);
    ~RewardPlayer() override;

    /// Hands in the assignment check of a player made before its family was known (the shared one,
    /// given by the program's composition root at start-up).
    void setAssignmentCheck(AssignmentCheck check);

    // --- Observed state -----------------------------------------------------------------
    bool resting() const { return m_resting; }
    /// Whole seconds left: reward seconds, or free-video seconds while a free video plays.
    int remaining() const { return int(m_remaining); }
    /// Seconds of free video watched today, while a free video is counted.
    std::optional<qint64> freeWatchedSeconds() const { return m_freeWatchedSeconds; }
    QString message() const { return m_message; }
    bool checking() const { return m_checking; }
    Tab tab() const { return m_tab; }
    const std::optional<RewardSelection> &selection() const { return m_selection; }
    const std::optional<ChildProfile> &watchProfile() const { return m_watchProfile; }
    const RewardRules &rules() const { return m_rules; }
    qint64 allowance() const { return m_allowance; }
    bool beganViewing() const { return m_beganViewing; }
    bool reachedEnd() const { return m_reachedEnd; }
    /// A library file movie fills the video area.
    bool movieFullscreen() const { return m_movieFullscreen; }
    /// Whether the sleep delay is held now.
    bool holdsSleepDelay() const;
    /// The web view of a web-site selection, while it is shown.
    ViewingMedia *media() const { return m_media.get(); }
    const std::map<QUuid, LibraryTab> &libraryTabs() const { return m_libraryTabs; }

    /// The window that hosts the video area.
    QWindow *hostWindow() const { return m_hostWindow; }
    void setHostWindow(QWindow *window) { m_hostWindow = window; }

    // --- Queries ------------------------------------------------------------------------
    std::optional<VideoEntry> selectedWebsite() const;
    /// The library video being watched, when the selection is one.
    virtual std::optional<LibraryVideo> selectedLibraryVideo() const;
    /// The tab of the selected library video, while it still matches the selection.
    LibraryTab *currentLibraryTab();
    /// A child is watching and no permission check runs.
    bool isReady() const { return m_watchProfile && !m_checking; }
    bool isShowing(const RewardSelection &selection) const;
    /// The child can see the video, so watch time may count.
    bool canCountWatchTime() const;

    // --- Commands -----------------------------------------------------------------------
    /// Ends what was shown and opens `selection` for `profile` with its store (kept by the caller).
    void startWatching(const ChildProfile &profile, const RewardSelection &selection, TrainingStore *store);
    void switchTab(Tab tab);
    /// Settles the watched time, rests and shows `message`.
    void pause(const QString &message, bool keepTab);
    /// Ends the viewing, keeping a library video's paused tab.
    void stopViewing();
    void stop(bool keepTab);
    /// Closes a library tab; ends viewing first when it is the selection.
    void closeLibraryTab(const QUuid &videoID);
    /// Stops viewing, closes the player of every library tab and empties the tab list.
    void closeLibraryTabs();
    /// Closes every tab that plays the cached copy `cacheID`.
    void closeTabs(const QUuid &cacheID);
    /// Household state of a child was applied: ends or re-checks the viewing of that child.
    void applyHouseholdChange(const QUuid &profileID, const MacAssignment &assignment);
    /// Opens the current selection again after a rest: continue, replay and retry.
    void resume();
    /// Enters or leaves movie full screen of the current library tab's file movie.
    void toggleMovieFullscreen();
    void exitMovieFullscreen();

    /// Shows `message`, rests without the tab and closes the selection 3 s later; with
    /// `settle`, the watched time is settled first (its failure's sentence then replaces
    /// `message`). Does nothing without a selection.
    virtual void stopWithMessage(const QString &message, bool settle);

    /// While the learning lock holds the window, library tabs keep videos out of full
    /// screen (a tab opened meanwhile starts that way too).
    void lockLibraryFullscreen(bool locked) { m_libraryFullscreenLocked = locked; }
    bool libraryFullscreenLocked() const { return m_libraryFullscreenLocked; }

    // --- Accounting (run by the ticker; public for the views and tests) -----------------
    /// One accounting step: presence, family lease, viewing period, clock change, journal,
    /// settling every 5 s (at once with `force`), remaining time, reminders, link refresh.
    void tick(bool force);
    /// Records the time watched up to the monotonic instant `now`; the rules and ledger state
    /// the record's write read, when it wrote. Throws the store's failure.
    std::optional<ViewingState> settle(Instant now);
    /// "家长暂停了观看" or "现在是休息时间" when `rules` forbid viewing now.
    std::optional<QString> rulesBlockMessage() const;
    /// Whether the selection is allowed under `rules` and by the current library.
    bool selectionPermitted(const RewardRules &rules) const;

    /// The ticker's period.
    static constexpr std::chrono::milliseconds tickPeriod{200};

signals:
    void restingChanged();
    void remainingChanged();
    void messageChanged();
    void checkingChanged();
    void selectionChanged();
    void tabChanged();
    void freeWatchedSecondsChanged();
    /// The library tabs were closed.
    void libraryTabsClosed();
    /// What the video side shows changed: the shown web view, a library tab or its player,
    /// the end of a movie, or movie full screen.
    void viewChanged();

private:
    // Session (RewardPlayer.cpp)
    void rest(bool keepTab);
    void restMedia(bool keepTab);
    void restLibraryTab(bool keepTab);
    void closeTabPlayer(const QUuid &videoID);
    void startDelayedClose();
    void registerObservers();
    void removeObservers();
    void suspendForSystem();
    void hostActivityChanged();
    void showProblem(const QString &text);
    std::optional<QUuid> signedInChild() const;
    bool hostWindowWatchable() const;
    void recordFinalSecond();
    void savePlaybackPosition();
    void windowLeftFullscreen();
    void movieUnreadable(const ViewingMedia *player);

    // Accounting (RewardPlayerAccounting.cpp)
    void runTicker();
    std::optional<QString> stopCondition(Instant now, Instant elapsed, Date wallNow) const;
    bool settleAndRecheck(Instant now, Date wallNow);
    void showRemaining(Instant now, qint64 allowanceBefore);
    void refreshAllowance(const RewardReport &report, TrainingStore &store, Date date);
    QCoro::Task<> refreshFamilyLease(int epoch, QUuid profile, Instant start);
    Instant cutOff(Instant now) const;

    // Free-video budget (RewardPlayerFreeVideo.cpp)
    void settleFreeVideo(Instant now);
    void refreshFreeBudget(const RewardReport &report, TrainingStore &store, Date date);
    void showFreeVideoTime(qint64 milliseconds);
    void startFreeSession();

    // Opening (RewardPlayerOpening.cpp)
    QCoro::Task<> openSelection();
    bool confirmOpening(int epoch, Instant start) const;
    void showSelection();
    void openLibraryTab();
    void startCounting();
    void endChecking(int epoch);

    // Players' reports (RewardPlayerMediaEvents.cpp)
    /// Listens to what `media`, a player just made, reports.
    void takeMedia(ViewingMedia &media);
    /// Whether `player` is the one shown and counted now.
    bool isShownMedia(const ViewingMedia *player);
    void mediaFailed(const ViewingMedia *player, const QString &message);
    /// Hands the media file a library web player found to the cache, while the child watches
    /// that player's video and may.
    void webSourceFound(const ViewingMedia *player, const QUrl &media, double duration);

    // Journal (RewardPlayerJournal.cpp)
    void trackWatch(Instant now);
    void logFinishedWatch(const std::optional<VideoWatchSession::Record> &record);

    // Setters that tell observers only about changes.
    void setResting(bool resting);
    void setRemaining(qint64 remaining);
    void setMessage(const QString &message);
    void setChecking(bool checking);
    void setTab(Tab tab);
    void setFreeWatchedSeconds(std::optional<qint64> seconds);

    MacActivityLog &activityLog() const;
    MacVideoLibrary &videoLibrary() const;
    SystemEvents &systemEvents() const;
    SleepDelayLock &sleepDelay();

    static Instant monotonicNow();
    bool selectionIsFree() const { return m_selection && m_selection->isFreeVideo(); }

    Services m_services;
    std::unique_ptr<SleepDelayLock> m_sleepDelay;

    qint64 m_remaining = 0;
    std::optional<qint64> m_freeWatchedSeconds;
    QString m_message;
    bool m_resting = true;
    bool m_checking = false;
    std::unique_ptr<ViewingMedia> m_media;
    std::unique_ptr<ViewingMedia> m_suspendedTab;
    Tab m_tab = Tab::catalog;
    QPointer<QWindow> m_hostWindow;
    std::optional<RewardSelection> m_selection;
    std::map<QUuid, LibraryTab> m_libraryTabs;
    bool m_beganViewing = false;
    bool m_reachedEnd = false;
    VideoWatchSession m_watchSession;
    std::optional<ChildProfile> m_watchProfile;
    QUuid m_session = QUuid::createUuid();
    TrainingStore *m_store = nullptr;
    RewardRules m_rules;
    Instant m_lease{0};
    Instant m_mark{0};
    Date m_wall;
    Date m_boundary;
    qint64 m_allowance = 0;
    FreeVideoPlaybackClock m_freeClock;
    QUuid m_freeSession = QUuid::createUuid();
    QString m_freeDay;
    qint64 m_freeSavedMilliseconds = 0;
    qint64 m_freeWatchedBeforeSession = 0;
    qint64 m_freeBudgetMilliseconds = 0;
    Instant m_fraction{0};
    qint64 m_seq = 0;
    QSet<QUuid> m_seen;
    QSet<int> m_reminded;
    bool m_tickerRunning = false;
    bool m_refreshing = false;
    bool m_paired = false;
    int m_epoch = 0;
    bool m_libraryFullscreenLocked = false;
    bool m_movieFullscreen = false;
    /// Movie full screen put the host window into full screen, so leaving it takes it out.
    bool m_enteredWindowFullscreen = false;
    QList<QMetaObject::Connection> m_observers;
};

} // namespace kivora
