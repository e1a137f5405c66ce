#pragma once

#include "Kivora/DesignSystem/ChildAvatarValue.h"
#include "Kivora/Learning/ActivityPresence.h"
#include "Kivora/Learning/FamilySyncStatus.h"
#include "Kivora/Learning/LearningPageList.h"
#include "Kivora/Learning/LeaveGuard.h"
#include "Kivora/Learning/Module.h"
#include "Kivora/Learning/VideoRoutePlayer.h"
#include "Kivora/MiniGames/GameTabs.h"
#include "Kivora/Navigation/AppRouteNavigator.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraCore/Session/FamilyLink.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Video/FollowedLibrary.h"
#include "KivoraCore/Video/VideoLibrarySection.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>

namespace kivora {

class ChildSession;

/// What the learning window of one signed-in child keeps while it is shown: its model, its
/// back/forward navigator and its leave guard, and the reactions that keep them in step
/// with each other and with the child session (page changes, the child's learning
/// settings, wallet checks and repairs, a parent's verification, the calendar day, the
/// save-failure alert). GUI thread only.
class TrainingViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString profileID READ profileIDText WRITE setProfileID NOTIFY profileChanged)
    Q_PROPERTY(QString childName READ childName NOTIFY profileChanged)
    Q_PROPERTY(kivora::ChildAvatarValue childAvatar READ childAvatar NOTIFY childAvatarChanged)
    Q_PROPERTY(kivora::Trainer *model READ model NOTIFY profileChanged)
    Q_PROPERTY(kivora::AppRouteNavigator *navigator READ navigator CONSTANT)
    Q_PROPERTY(kivora::LeaveGuard *leaveGuard READ leaveGuard NOTIFY profileChanged)
    // What the side column and the typing course show besides the model's own figures.
    Q_PROPERTY(int grade READ grade NOTIFY profileDetailsChanged)
    /// The grade the AI assistant is told: the child's school grade, 3 without learning settings.
    Q_PROPERTY(int assistantGrade READ assistantGrade NOTIFY profileDetailsChanged)
    Q_PROPERTY(kivora::Trainer::Page highlightedPage READ highlightedPage NOTIFY shownPageChanged)
    Q_PROPERTY(QVariantList moduleGroups READ moduleGroups NOTIFY modulesChanged)
    /// The side column's rows, which the 前往 menu lists too; they stay across a change of
    /// their figures.
    Q_PROPERTY(kivora::LearningPageList *sidebarPages READ sidebarPages CONSTANT)
    /// The signed-in child's unread family messages.
    Q_PROPERTY(int unreadMessages READ unreadMessages NOTIFY modulesChanged)
    Q_PROPERTY(QVariantList lessonRows READ lessonRows NOTIFY lessonRowsChanged)
    Q_PROPERTY(int ticketsPerRound READ ticketsPerRound NOTIFY ticketValuesChanged)
    Q_PROPERTY(int speedTickets READ speedTickets NOTIFY ticketValuesChanged)
    Q_PROPERTY(QString familySyncText READ familySyncText NOTIFY familySyncChanged)
    Q_PROPERTY(bool familySynced READ familySynced NOTIFY familySyncChanged)
    Q_PROPERTY(bool learnsLocally READ learnsLocally NOTIFY familySyncChanged)
    // The tab state of the games page, kept for as long as the window lives.
    Q_PROPERTY(kivora::GameTabs *gameTabs READ gameTabs CONSTANT)
    // What the reading page's frame reads besides the reading model.
    Q_PROPERTY(bool readingUnlocked READ readingUnlock NOTIFY readingStateChanged)
    Q_PROPERTY(bool inputMethodUnlocked READ inputMethodUnlock NOTIFY readingStateChanged)
    Q_PROPERTY(bool readingLocked READ readingFilterUnavailable NOTIFY readingStateChanged)
    /// The reading route shown (`ReadingRoute::Case`): the catalogue unless the current
    /// route is a reading route.
    Q_PROPERTY(int readingRouteKind READ readingRouteKind NOTIFY readingStateChanged)
    Q_PROPERTY(QString readingRouteWorkID READ readingRouteWorkID NOTIFY readingStateChanged)
    /// The section the child's video library shows; kept while the child visits other pages.
    Q_PROPERTY(kivora::VideoLibrarySections::Section librarySection READ librarySection WRITE setLibrarySection
                   NOTIFY librarySectionChanged)

public:
    /// Seconds between two wallet refreshes while the rewards page, or the videos page with
    /// the reward player's catalogue tab, shows.
    static constexpr int rewardRefreshSeconds = 3;
    /// What the reward player shows while a parent verification over the window paused it.
    static inline const QString parentVerificationPauseText = QStringLiteral("验证期间已暂停观看");

    explicit TrainingViewState(QObject *parent = nullptr);
    /// A window over `session` (the program's session for QML) whose presence lines go to
    /// `journal`.
    TrainingViewState(ChildSession &session, QObject *parent, MacActivityLog &journal = MacActivityLog::shared(),
                      FamilyLink &familyLink = FamilyLink::shared());
    ~TrainingViewState() override;

    /// The signed-in child; set once, which makes the model.
    QString profileIDText() const;
    void setProfileID(const QString &id);
    QString childName() const;
    /// The signed-in child's published profile, while it is there.
    std::optional<ChildProfile> profile() const { return profileOf(m_profileID); }
    /// The child's display avatar (the rabbit before a profile is set).
    ChildAvatarValue childAvatar() const;

    Trainer *model() const { return m_model.get(); }
    AppRouteNavigator *navigator() const { return m_navigator; }
    LeaveGuard *leaveGuard() const { return m_guard.get(); }
    /// The open games and the selected one; leaving the games page selects the shelf.
    GameTabs *gameTabs() const { return m_gameTabs; }
    VideoLibrarySection librarySection() const { return m_librarySection; }
    void setLibrarySection(VideoLibrarySection section);
    /// Whether the program's video library holds videos of its own (ones that play without
    /// the cache), which reward minutes can be spent on without any allowed site.
    bool hasOwnLibraryVideos() const;
    /// The library videos open as tabs on the videos page, in the order they were opened,
    /// each once; they stay while the child visits other pages.
    const QList<QUuid> &openVideoIDs() const { return m_openVideoIDs; }
    void setOpenVideoIDs(const QList<QUuid> &ids);
    /// The videos page lends the window its reward player while it is shown (null when it
    /// goes); video routes are applied through it.
    void setVideoRoutePlayer(VideoRoutePlayer *player) { m_videoRoutePlayer = player; }
    VideoRoutePlayer *videoRoutePlayer() const { return m_videoRoutePlayer; }
    /// What the videos page tells of the reward player after each of its changes: the
    /// selection shown on its video tab (none on the catalogue tab), the selections open as
    /// tabs and whether its catalogue tab shows. The history records the video shown while
    /// the videos page is current and forgets the routes of closed tabs; the wallet figures
    /// are reloaded while the catalogue shows.
    void followVideoTabs(const std::optional<RewardPlayerSelectionID> &shown, const QSet<RewardPlayerSelectionID> &open,
                         bool catalogShown);

    /// The pages this program has views for. Every other page (modules that come with later
    /// parts of the program) is shown locked, with a notice in place of its content.
    static const QSet<Trainer::Page> &openablePages();
    Q_INVOKABLE bool canShow(kivora::Trainer::Page page) const { return openablePages().contains(page); }

    /// The child's school grade; 1 without learning settings.
    int grade() const;
    int assistantGrade() const;
    /// Reading of both languages is open: typing lesson 5 reached, else the parents'
    /// reading choice, else the reading opened by hand.
    bool readingUnlock() const;
    /// Chinese follow-typing is open: the parents' choice, else grade 3 and up; never
    /// without learning settings.
    bool inputMethodUnlock() const;
    /// The reading model's language is locked for the child: English without reading,
    /// Chinese without reading and without the input method.
    bool readingFilterUnavailable() const;
    int readingRouteKind() const;
    QString readingRouteWorkID() const;
    /// The reading page's language picker: closes an open session first (a failed close
    /// keeps the language), leaves a work or a running session for the catalogue, then
    /// sets the language and the reading mode that goes with it.
    Q_INVOKABLE void setPracticeLanguage(bool chinese);
    /// Asks for the reading route (`ReadingRoute::Case`, with a work's id) through the
    /// leave guard.
    Q_INVOKABLE void navigateReading(int kind, const QString &workID);
    /// "去练键盘指法".
    Q_INVOKABLE void openTypingPage() { openPage(Trainer::Page::typing); }
    /// On the reading page: Chinese typed only through the input method when pinyin
    /// letters are locked for the child, and no session left in a mode or language that
    /// is not open.
    void syncReadingMode();
    /// The page whose side-column row shows as selected: the typing row for the lesson
    /// pages, the family row for messages, else the page itself.
    Trainer::Page highlightedPage() const { return highlightedPageFor(m_shownPage); }
    static Trainer::Page highlightedPageFor(Trainer::Page page);
    /// The modules of one group, built from the window's state now.
    QList<Module> modules(ModuleGroup group) const;
    /// One map per group, in order: `title` (the side column's header) and `modules`.
    QVariantList moduleGroups() const;
    LearningPageList *sidebarPages() const { return m_sidebarPages; }
    /// The typing course's lesson ladder, lesson 1 first.
    QVariantList lessonRows() const;
    /// Wish tickets an eligible round earns, and the extra for reaching the target speed.
    int ticketsPerRound() const;
    int speedTickets() const;
    FamilySyncStatus familySync() const;
    QString familySyncText() const { return familySync().text; }
    bool familySynced() const { return familySync().synced; }
    bool learnsLocally() const { return familySync().localOnly; }

    /// The window is shown: the navigator's moves go through the leave guard, and the
    /// child's training database is opened when it is not yet.
    Q_INVOKABLE void shown();
    /// Shows `page` through the navigator (QML passes a `LearningStates.Page`).
    Q_INVOKABLE void openPage(kivora::Trainer::Page page);
    /// The rewards page's way to the videos: from the free videos or the history the library
    /// turns to the web sites, or to the reward videos while the family allows no site; then
    /// the videos page is asked for.
    Q_INVOKABLE void openVideoLibrary();
    /// A button that leaves the window's flow without a route change.
    void requestLeave(LeaveGuard::Kind kind);
    /// "切换孩子".
    Q_INVOKABLE void requestChildSwitch() { requestLeave(LeaveGuard::Kind::childPicker); }
    /// "家长管理".
    Q_INVOKABLE void requestParentCenter() { requestLeave(LeaveGuard::Kind::parentCenter); }
    /// "重试" of the save-failure alert: saves the result again on the result page, else
    /// reopens the database and reloads the wallet.
    Q_INVOKABLE void retryAfterFailure();
    /// The save-failure alert closed.
    Q_INVOKABLE void dismissFailure();

    /// The signed-in child's unread family messages (0 without a chat session).
    int unreadMessages() const;

signals:
    void profileChanged();
    /// The child's profile was edited (grade, family, learning choices).
    void profileDetailsChanged();
    void shownPageChanged();
    void modulesChanged();
    void lessonRowsChanged();
    void ticketValuesChanged();
    void familySyncChanged();
    void childAvatarChanged();
    /// The reading unlocks, the reading language or the reading route may have changed.
    void readingStateChanged();
    void librarySectionChanged();
    void openVideoIDsChanged();
    /// The child asked to go back to the profile chooser.
    void switchChildRequested();
    /// The child asked for the parent management centre.
    void parentCenterRequested();

private:
    void makeModel();
    /// Re-announces everything read from the child's profile.
    void announceProfileDetails();
    void followModel();
    /// The module hall counts the program's library videos: follows the library owner.
    void followVideoLibrary();
    int playableVideos() const;
    /// Keeps the route in step with the reading model's open session.
    void followReadingSession();
    /// Re-announces what derives from the model's progress, wallet and rules.
    void followModelFigures();
    /// Hosts the signed-in child's open friends' tables on the network again.
    void resumeBoardTables();
    /// The sync line and the family module's unread badge follow the family link.
    void followFamilyLink();
    /// The side column's rows from the modules as they are now.
    void refreshSidebarPages();
    /// The family's ticket values for typing, the defaults without rules.
    LearningRewards learningValues() const;
    void pageChanged(Trainer::Page old, Trainer::Page page);
    void applyRoute(const AppRoute &route);
    void openStoreIfMissing();
    bool readingChinese() const;
    std::optional<ChildProfile> profileOf(const QUuid &id) const;
    /// Hands the child's learning settings to the reading model (the grade of lesson 5).
    void applyLearningSettings();
    /// The model's wallet check after a ledger failed its check: the selected child's
    /// local wallet, when no family manages it.
    void checkSelectedLocalWallet();
    void walletRepairsChanged();
    /// A new parent verification over the window: pauses the typing round, the reading
    /// session and the viewing.
    void parentVerificationStarted();
    /// Starts or stops the periodic wallet refresh as the page and the player's tab ask;
    /// `refreshNow` reloads at once when it starts (a page change has just reloaded).
    void followRewardRefresh(bool refreshNow);
    bool rewardRefreshActive() const;
    /// Applies a video route: shows the player's video tab when it holds the route's video,
    /// else the catalogue, which the route then names.
    void applyVideoRoute(const std::optional<RewardPlayerSelectionID> &selection, bool wasOnVideos);
    void scheduleDayChange();
    bool isWalletDamaged() const;

    ChildSession &m_session;
    FamilyLink &m_familyLink;
    QUuid m_profileID;
    QUuid m_loginSession;
    std::unique_ptr<Trainer> m_model;
    GameTabs *m_gameTabs = nullptr;
    LearningPageList *m_sidebarPages = nullptr;
    std::unique_ptr<LeaveGuard> m_guard;
    ActivityPresence m_presence;
    AppRouteNavigator *m_navigator;
    Trainer::Page m_shownPage = Trainer::Page::today;
    bool m_walletDamaged = false;
    QTimer m_rewardRefresh;
    QTimer m_dayChange;
    std::optional<QUuid> m_readingSession;
    VideoLibrarySection m_librarySection = VideoLibrarySection::Free;
    QList<QUuid> m_openVideoIDs;
    std::unique_ptr<FollowedLibrary> m_videoLibrary;
    VideoRoutePlayer *m_videoRoutePlayer = nullptr;
    std::optional<RewardPlayerSelectionID> m_shownVideo;
    QSet<RewardPlayerSelectionID> m_openVideoTabs;
    /// The reward player starts on its catalogue tab.
    bool m_videoCatalogShown = true;
};

} // namespace kivora
