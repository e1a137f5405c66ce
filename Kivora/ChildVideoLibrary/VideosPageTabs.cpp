/*
 * Builds the tab strip of the videos page from the open video ids and rules behind the view state,
 * the followed library and the reward player. Signals from these lead to `update`, which drops
 * tabs that can no longer play, checks the chosen web site against the rules, rebuilds the strip,
 * reports to the window and emits `tabsChanged` only on a difference. Requests from the views
 * change the open ids or the player, whose signals then refresh the strip. Until a player is set,
 * `update` does nothing.
 */
#include "Kivora/ChildVideoLibrary/VideosPageTabs.h"

#include "Kivora/ChildVideoLibrary/RewardSelectionValue.h"
#include "KivoraCore/Video/VideoPlayability.h"

#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraCore/Video/VideoLibraryOwner.h"

namespace kivora {

namespace {

const QString libraryPrefix = QStringLiteral("library:");
const QString websitePrefix = QStringLiteral("website:");

// The prefix tells the two kinds of tab apart, and `closeTab` reads the kind back from it.
// `openTab` compares whole ids, so both must keep using this one form.
QString tabID(const RewardPlayerSelectionID &id)
{
    const QString prefix = id.value() == RewardPlayerSelectionID::Case::library ? libraryPrefix : websitePrefix;
    return prefix + id.uuid().toString(QUuid::WithoutBraces);
}

} // namespace

VideosPageTabs::VideosPageTabs(QObject *parent)
    : QObject(parent)
    , m_owner(MacVideoLibrary::shared())
    , m_followed(*this, [this] { update(); })
{
    followOwner();
}

VideosPageTabs::VideosPageTabs(RewardPlayer &player, MacVideoLibrary &owner, QObject *parent)
    : QObject(parent)
    , m_owner(owner)
    , m_followed(*this, [this] { update(); })
{
    setRewardPlayer(&player);
    followOwner();
}

void VideosPageTabs::followOwner()
{
    // Only an owner of this type announces that its state changed; with another one the library is
    // adopted just once, by the call below.
    if (auto *libraryOwner = dynamic_cast<VideoLibraryOwner *>(&m_owner))
        connect(libraryOwner, &VideoLibraryOwner::stateChanged, this, &VideosPageTabs::followLibrary);
    followLibrary();
}

void VideosPageTabs::setRewardPlayer(RewardPlayer *player)
{
    if (player == m_player)
        return;
    // Without this, signals of the former player would go on running `update` against the new one.
    if (m_player)
        disconnect(m_player.data(), nullptr, this, nullptr);
    m_player = player;
    // The old pod goes once the views have moved to the new one.
    const std::unique_ptr<RewardPlayerPod> oldPod(m_pod);
    m_pod = player ? new RewardPlayerPod(*player, this) : nullptr;
    if (player) {
        for (auto signal : {&RewardPlayer::selectionChanged, &RewardPlayer::tabChanged, &RewardPlayer::checkingChanged,
                            &RewardPlayer::viewChanged, &RewardPlayer::libraryTabsClosed})
            connect(player, signal, this, &VideosPageTabs::update);
    }
    emit rewardPlayerChanged();
    update();
}

VideosPageTabs::~VideosPageTabs()
{
    // The state is cleared only if it still names this object, so a successor that has registered
    // itself in the meantime stays registered.
    if (m_viewState && m_viewState->videoRoutePlayer() == this)
        m_viewState->setVideoRoutePlayer(nullptr);
}

void VideosPageTabs::setViewState(TrainingViewState *state)
{
    if (state == m_viewState)
        return;
    if (m_viewState) {
        disconnect(m_viewState.data(), nullptr, this, nullptr);
        if (m_viewState->videoRoutePlayer() == this)
            m_viewState->setVideoRoutePlayer(nullptr);
    }
    m_viewState = state;
    if (m_viewState) {
        m_viewState->setVideoRoutePlayer(this);
        connect(m_viewState.data(), &TrainingViewState::openVideoIDsChanged, this, &VideosPageTabs::update);
        connect(m_viewState.data(), &TrainingViewState::profileDetailsChanged, this, &VideosPageTabs::update);
        connect(m_viewState.data(), &TrainingViewState::profileChanged, this, &VideosPageTabs::followModel);
    }
    // Forgotten before `followModel` runs `update`: the next pass then checks the open ids of the
    // new state in any case, and takes its allowed sites as a first reading.
    m_playableIDs.reset();
    m_allowedSites.reset();
    emit viewStateChanged();
    followModel();
}

void VideosPageTabs::followModel()
{
    // The connections are kept one by one because the former trainer is not remembered, and the
    // view state may already return another.
    for (const QMetaObject::Connection &connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    if (Trainer *trainer = m_viewState ? m_viewState->model() : nullptr) {
        m_modelConnections.append(connect(trainer, &Trainer::rulesChanged, this, &VideosPageTabs::update));
        m_modelConnections.append(connect(trainer, &Trainer::storeChanged, this, &VideosPageTabs::update));
    }
    update();
}

void VideosPageTabs::followLibrary()
{
    m_followed.adopt(m_owner);
    update();
}

QList<LibraryVideo> VideosPageTabs::playableVideos() const
{
    if (!m_followed.library() || !m_viewState)
        return {};
    const std::optional<ChildProfile> profile = m_viewState->profile();
    // Without a profile there is no family, which leaves only the videos not shared with a
    // particular one.
    return tabPlayableVideos(*m_followed.library(), profile ? profile->family : std::nullopt, m_owner.cache());
}

QList<RewardSelection> VideosPageTabs::openTabs(const QList<LibraryVideo> &playable) const
{
    QList<RewardSelection> tabs;
    if (!m_viewState)
        return tabs;
    // Tabs follow the order of the open ids, and an id without a playable video gets none. The web
    // site, of which there is at most one, comes last and only while the rules allow it.
    for (const QUuid &id : m_viewState->openVideoIDs()) {
        const auto video = std::find_if(playable.begin(), playable.end(), [&id](const LibraryVideo &v) { return v.id == id; });
        if (video != playable.end())
            tabs.append(RewardSelection::library(*video));
    }
    const Trainer *trainer = m_viewState->model();
    if (const std::optional<VideoEntry> site = m_player->selectedWebsite();
        site && trainer && trainer->rules().allowedSites().contains(*site))
        tabs.append(RewardSelection::website(*site));
    return tabs;
}

void VideosPageTabs::update()
{
    if (!m_player)
        return;
    const QList<LibraryVideo> playable = playableVideos();
    QSet<QUuid> playableIDs;
    for (const LibraryVideo &video : playable)
        playableIDs.insert(video.id);
    if (m_viewState && m_playableIDs != playableIDs) {
        // Remembered before the dropping, so an `update` run from inside it finds the set
        // unchanged and does not drop again.
        m_playableIDs = playableIDs;
        dropUnplayableTabs(playableIDs);
    }
    followAllowedSites();

    // Built only after the two steps above, since they can change the open ids and the player's
    // selection.
    m_openTabs = openTabs(playable);
    QVariantList tabs;
    for (const RewardSelection &selection : std::as_const(m_openTabs))
        tabs.append(QVariantMap{{QStringLiteral("id"), tabID(selection.id())},
                                {QStringLiteral("title"), selection.title()},
                                {QStringLiteral("icon"), selection.symbol()}});
    const std::optional<RewardSelection> &current = m_player->selection();
    // Empty while the catalog is shown, even if the player still has a selection; no tab is then
    // marked.
    const QString selected = m_player->tab() == RewardPlayer::Tab::video && current ? tabID(current->id()) : QString();
    const bool videoShown = !selected.isEmpty()
        && std::any_of(m_openTabs.begin(), m_openTabs.end(), [&current](const RewardSelection &tab) { return tab.id() == current->id(); });
    const bool stripShown = !m_openTabs.isEmpty() && !m_player->movieFullscreen();
    // Reported before the comparison below can return, because the window is also told of things
    // the strip does not compare, such as open ids without a playable video.
    reportToWindow();
    if (tabs == m_tabs && selected == m_selectedTab && videoShown == m_videoTabShown && stripShown == m_stripShown)
        return;
    m_tabs = tabs;
    m_selectedTab = selected;
    m_videoTabShown = videoShown;
    m_stripShown = stripShown;
    emit tabsChanged();
}

void VideosPageTabs::reportToWindow()
{
    if (!m_viewState)
        return;
    const std::optional<RewardSelection> &current = m_player->selection();
    const bool catalogShown = m_player->tab() == RewardPlayer::Tab::catalog;
    // The selection can outlive a switch to the catalog, so it counts as shown only outside the
    // catalog.
    const std::optional<RewardPlayerSelectionID> shown =
        !catalogShown && current ? std::optional(current->id()) : std::nullopt;
    QSet<RewardPlayerSelectionID> open;
    // Taken from the ids rather than from `m_openTabs`, so a video that has no tab at the moment
    // still counts as open.
    for (const QUuid &id : m_viewState->openVideoIDs())
        open.insert(RewardPlayerSelectionID::library(id));
    if (const std::optional<VideoEntry> site = m_player->selectedWebsite())
        open.insert(RewardPlayerSelectionID::website(site->id));
    m_viewState->followVideoTabs(shown, open, catalogShown);
}

bool VideosPageTabs::canShowVideo(const RewardPlayerSelectionID &selection) const
{
    if (!m_player)
        return false;
    const std::optional<RewardSelection> &current = m_player->selection();
    // Having the selection is not enough: a player that is neither ready nor checking gives false.
    return current && current->id() == selection && (m_player->isReady() || m_player->checking());
}

void VideosPageTabs::showVideoTab()
{
    if (m_player)
        m_player->switchTab(RewardPlayer::Tab::video);
}

void VideosPageTabs::pauseViewing(const QString &message)
{
    if (m_player && m_player->selection())
        m_player->pause(message, true);
}

// Called from `update` once the player and the view state are known to exist. The ids keep their
// order: with A, B and C open and B unplayable, A and C remain.
void VideosPageTabs::dropUnplayableTabs(const QSet<QUuid> &playable)
{
    QList<QUuid> kept;
    QList<QUuid> dropped;
    for (const QUuid &id : m_viewState->openVideoIDs())
        (playable.contains(id) ? kept : dropped).append(id);
    if (dropped.isEmpty())
        return;
    // Closed first: the window's history then moves off the video's route before the route
    // is forgotten, and stays on this page.
    for (const QUuid &id : std::as_const(dropped))
        m_player->closeLibraryTab(id);
    m_viewState->setOpenVideoIDs(kept);
}

void VideosPageTabs::followAllowedSites()
{
    const Trainer *trainer = m_viewState ? m_viewState->model() : nullptr;
    if (!trainer)
        return;
    const QList<VideoEntry> sites = trainer->rules().allowedSites();
    // The first list after a change of view state is only recorded; a viewing can be stopped only
    // when a later list differs from it.
    const bool changed = m_allowedSites && *m_allowedSites != sites;
    m_allowedSites = sites;
    if (!changed)
        return;
    if (const std::optional<VideoEntry> site = m_player->selectedWebsite(); site && !sites.contains(*site))
        m_player->stopViewing();
}

std::optional<RewardSelection> VideosPageTabs::selectionOf(const QVariant &value) const
{
    const std::optional<RewardSelection> chosen = selectionFromValue(value);
    if (!chosen)
        return std::nullopt;
    // What is opened is the catalogue's and the rules' entry as it is now.
    if (const LibraryVideo *video = chosen->video()) {
        // Matched by id, so an outdated value from QML still opens the current entry, and a video
        // that is no longer playable opens nothing.
        for (const LibraryVideo &playable : playableVideos()) {
            if (playable.id == video->id)
                return RewardSelection::library(playable);
        }
        return std::nullopt;
    }
    const Trainer *trainer = m_viewState ? m_viewState->model() : nullptr;
    if (!trainer)
        return std::nullopt;
    for (const VideoEntry &entry : trainer->rules().allowedSites()) {
        // The entry comes from the rules, but the start page stays the one chosen in the view.
        if (entry.id == chosen->site()->entry.id)
            return RewardSelection::website(entry, chosen->site()->startPage);
    }
    return std::nullopt;
}

void VideosPageTabs::open(const QVariant &selection)
{
    if (const std::optional<RewardSelection> chosen = selectionOf(selection))
        start(*chosen);
}

void VideosPageTabs::openTab(const QString &id)
{
    // A copy: starting a viewing rebuilds the tabs.
    const QList<RewardSelection> tabs = m_openTabs;
    for (const RewardSelection &tab : tabs) {
        // An id that matches no open tab is ignored.
        if (tabID(tab.id()) == id) {
            start(tab);
            return;
        }
    }
}

void VideosPageTabs::start(const RewardSelection &selection)
{
    Trainer *trainer = m_viewState ? m_viewState->model() : nullptr;
    const std::optional<ChildProfile> profile = m_viewState ? m_viewState->profile() : std::nullopt;
    // Tested before anything changes, so a start that cannot happen leaves the open ids as they
    // were.
    if (!m_player || !trainer || !trainer->hasStore() || !profile)
        return;
    // The id is added before the viewing starts, so the strip already has the tab when the
    // player's signals rebuild it. The test keeps an id from being added twice.
    if (const LibraryVideo *video = selection.video(); video && !m_viewState->openVideoIDs().contains(video->id))
        m_viewState->setOpenVideoIDs(m_viewState->openVideoIDs() + QList<QUuid>{video->id});
    // A viewing that is running or being checked is only brought to the front. If the player shows
    // this selection but is neither ready nor checking, the code goes on and starts it anew.
    if (m_player->isShowing(selection) && (m_player->isReady() || m_player->checking())) {
        m_player->switchTab(RewardPlayer::Tab::video);
        return;
    }
    m_player->startWatching(*profile, selection, trainer->store().get());
}

void VideosPageTabs::closeTab(const QString &id)
{
    if (!m_player)
        return;
    // The player has a single chosen web site, so the rest of the id need not be read.
    if (id.startsWith(websitePrefix)) {
        m_player->stopViewing();
        return;
    }
    if (!id.startsWith(libraryPrefix) || !m_viewState)
        return;
    const QUuid video = QUuid::fromString(id.mid(libraryPrefix.size()));
    // The player closes its tab before the id leaves the list, the same order as in
    // `dropUnplayableTabs`.
    m_player->closeLibraryTab(video);
    QList<QUuid> ids = m_viewState->openVideoIDs();
    ids.removeAll(video);
    m_viewState->setOpenVideoIDs(ids);
}

void VideosPageTabs::showCatalog()
{
    // Only the player's tab changes; the open ids and the selection are not touched here, so the
    // strip can lead back to the video.
    if (m_player)
        m_player->switchTab(RewardPlayer::Tab::catalog);
}

void VideosPageTabs::leave()
{
    if (m_player)
        m_player->stopViewing();
}

} // namespace kivora
