#pragma once

#include "Kivora/Learning/TrainingViewState.h"
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "Kivora/RewardPlayer/RewardSelection.h"
#include "KivoraCore/Video/FollowedLibrary.h"
#include "Kivora/ChildVideoLibrary/RewardPlayerPod.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace kivora {

class MacVideoLibrary;
class VideoLibrary;

/// The tabs of the learning window's videos page: the catalogue, one tab per library video
/// the child opened (kept by the window as its `openVideoIDs`) and the allowed web site the
/// reward player shows, which of them is selected, and how opening and closing work. The
/// tabs follow the library's playable videos and the family's allowed sites. A tab is
/// `{ id, title, icon }` with the id "library:<UUID>" or "website:<UUID>"; the library page
/// hands its selections over as values made by `selectionValue`. While it serves a window, the
/// window applies its video routes through it and hears of every change of the tabs. The
/// reward player is handed in by whoever makes the tabs; until it is, the tabs stay empty and
/// opening does nothing. GUI thread.
class VideosPageTabs : public QObject, public VideoRoutePlayer {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::TrainingViewState *viewState READ viewState WRITE setViewState NOTIFY viewStateChanged)
    /// The reward player the tabs open their selections in.
    Q_PROPERTY(kivora::RewardPlayer *rewardPlayer READ rewardPlayer WRITE setRewardPlayer NOTIFY rewardPlayerChanged)
    /// The reward player as its video side reads it; null without a player.
    Q_PROPERTY(kivora::RewardPlayerPod *pod READ pod NOTIFY rewardPlayerChanged)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    /// The selected tab's id; empty while the catalogue shows.
    Q_PROPERTY(QString selectedTab READ selectedTab NOTIFY tabsChanged)
    /// The player's view covers the catalogue.
    Q_PROPERTY(bool videoTabShown READ videoTabShown NOTIFY tabsChanged)
    /// The strip shows: some tab is open and no movie fills the page.
    Q_PROPERTY(bool stripShown READ stripShown NOTIFY tabsChanged)

public:
    /// Over the program's video library, with no reward player yet.
    explicit VideosPageTabs(QObject *parent = nullptr);
    VideosPageTabs(RewardPlayer &player, MacVideoLibrary &owner, QObject *parent = nullptr);
    ~VideosPageTabs() override;

    TrainingViewState *viewState() const { return m_viewState; }
    void setViewState(TrainingViewState *state);
    RewardPlayer *rewardPlayer() const { return m_player; }
    /// Follows `player` instead of the previous one, with a new pod over it.
    void setRewardPlayer(RewardPlayer *player);
    RewardPlayerPod *pod() const { return m_pod; }
    QVariantList tabs() const { return m_tabs; }
    QString selectedTab() const { return m_selectedTab; }
    bool videoTabShown() const { return m_videoTabShown; }
    bool stripShown() const { return m_stripShown; }

    /// Opens a selection of the library page: selects its tab when the player already shows
    /// it and is ready or still checking, else starts watching it. Nothing without the
    /// child's training database, or for a video or site the child may not open.
    Q_INVOKABLE void open(const QVariant &selection);
    /// A tab of the strip was clicked.
    Q_INVOKABLE void openTab(const QString &id);
    /// A tab's close button: a library tab is closed, a web site's viewing ends.
    Q_INVOKABLE void closeTab(const QString &id);
    /// The catalogue tab.
    Q_INVOKABLE void showCatalog();
    /// The page leaves the screen: viewing ends.
    Q_INVOKABLE void leave();

    bool canShowVideo(const RewardPlayerSelectionID &selection) const override;
    void showVideoTab() override;
    void showCatalogTab() override { showCatalog(); }
    void pauseViewing(const QString &message) override;

signals:
    void viewStateChanged();
    void rewardPlayerChanged();
    void tabsChanged();

private:
    void followOwner();
    void followLibrary();
    void followModel();
    void update();
    /// Closes the tabs of videos that are no longer playable (once at first, then on each
    /// change of the playable set).
    void dropUnplayableTabs(const QSet<QUuid> &playable);
    /// Ends the viewing of a web site the family no longer allows.
    void followAllowedSites();
    QList<LibraryVideo> playableVideos() const;
    QList<RewardSelection> openTabs(const QList<LibraryVideo> &playable) const;
    std::optional<RewardSelection> selectionOf(const QVariant &selection) const;
    void start(const RewardSelection &selection);
    /// Tells the window what the player shows and which selections are open.
    void reportToWindow();

    QPointer<RewardPlayer> m_player;
    MacVideoLibrary &m_owner;
    RewardPlayerPod *m_pod = nullptr;
    QPointer<TrainingViewState> m_viewState;
    QList<QMetaObject::Connection> m_modelConnections;
    FollowedLibrary m_followed;
    std::optional<QSet<QUuid>> m_playableIDs;
    std::optional<QList<VideoEntry>> m_allowedSites;
    QList<RewardSelection> m_openTabs;
    QVariantList m_tabs;
    QString m_selectedTab;
    bool m_videoTabShown = false;
    bool m_stripShown = false;
};

} // namespace kivora
