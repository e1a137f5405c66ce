/*
 * Presents a reward player to QML as properties computed from the player on each read; the pod
 * itself keeps only a pointer to it. The player's signals are joined into the single `changed`,
 * upon which bindings read the properties again. What the content area shows is decided by the
 * current library tab first and by the player's media, selection, checking state and message after
 * that. The invokable methods go the other way and pass the buttons' requests to the player.
 */
#include "Kivora/ChildVideoLibrary/RewardPlayerPod.h"

#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "Kivora/LibraryMedia/LibraryCoverProvider.h"
#include "Kivora/LibraryMedia/LibraryMovie.h"
#include "KivoraCore/Foundation/EnumKeyName.h"

#include <QQmlEngine>


namespace kivora {

RewardPlayerPod::RewardPlayerPod(RewardPlayer &player, QObject *parent)
    : QObject(parent)
    , m_player(&player)
{
    follow();
}

void RewardPlayerPod::follow()
{
    RewardPlayer *player = m_player;
    // The braced list needs one common type, so each signal named here must have the same
    // signature. A getter that reads player state whose signal is not listed would leave its QML
    // bindings stale.
    for (auto signal : {&RewardPlayer::restingChanged, &RewardPlayer::remainingChanged, &RewardPlayer::messageChanged,
                        &RewardPlayer::checkingChanged, &RewardPlayer::selectionChanged, &RewardPlayer::tabChanged,
                        &RewardPlayer::freeWatchedSecondsChanged, &RewardPlayer::libraryTabsClosed,
                        &RewardPlayer::viewChanged})
        connect(player, signal, this, &RewardPlayerPod::changed);
}

bool RewardPlayerPod::resting() const
{
    return m_player->resting();
}

bool RewardPlayerPod::checking() const
{
    return m_player->checking();
}

bool RewardPlayerPod::ready() const
{
    return m_player->isReady();
}

QString RewardPlayerPod::message() const
{
    return m_player->message();
}

bool RewardPlayerPod::reachedEnd() const
{
    return m_player->reachedEnd();
}

bool RewardPlayerPod::movieFullscreen() const
{
    return m_player->movieFullscreen();
}

bool RewardPlayerPod::freeVideo() const
{
    // The selection is tested first, so without one the answer is false.
    return m_player->selection() && m_player->selection()->isFreeVideo();
}

bool RewardPlayerPod::freeTimeKnown() const
{
    return m_player->freeWatchedSeconds().has_value();
}

int RewardPlayerPod::freeWatchedSeconds() const
{
    // An unknown time also reads as 0; `freeTimeKnown` tells it from a real 0.
    return int(m_player->freeWatchedSeconds().value_or(0));
}

int RewardPlayerPod::remainingSeconds() const
{
    return m_player->remaining();
}

QString RewardPlayerPod::minutesText() const
{
    // Adding 59 rounds a started minute up: 60 seconds give 119 / 60 = 1, 61 give 120 / 60 = 2,
    // and 0 stays 0. Widening first keeps the sum from overflowing an int.
    const qint64 minutes = (qint64(m_player->remaining()) + 59) / 60;
    return QString::asprintf("%lld", static_cast<long long>(minutes)) + QStringLiteral(" 分钟");
}

bool RewardPlayerPod::librarySelected() const
{
    return m_player->selectedLibraryVideo().has_value();
}

bool RewardPlayerPod::movieShown() const
{
    const RewardPlayer::LibraryTab *tab = m_player->currentLibraryTab();
    return tab && tab->player->isMovie();
}

RewardPlayerPod::Content RewardPlayerPod::shownContent() const
{
    // The order of these tests is the priority: an open library tab hides web media, and both come
    // before the selection is looked at.
    if (const RewardPlayer::LibraryTab *tab = m_player->currentLibraryTab())
        return tab->player->isMovie() ? Content::Movie : Content::LibraryPage;
    if (m_player->media())
        return Content::Website;
    if (!librarySelected())
        return Content::Placeholder;
    // A message counts only once checking has ended; until then, or with an empty message, a
    // selected library video shows as loading.
    if (!m_player->checking() && !m_player->message().isEmpty())
        return Content::MessagePanel;
    return Content::Loading;
}

QString RewardPlayerPod::content() const
{
    return enumKeyName(shownContent());
}

RewardPlayerPod::HeaderAction RewardPlayerPod::headerAction() const
{
    if (movieShown())
        return HeaderAction::None;
    if (resting())
        return ready() || checking() ? HeaderAction::Continue : HeaderAction::None;
    return HeaderAction::Rest;
}

QObject *RewardPlayerPod::currentTabView() const
{
    const RewardPlayer::LibraryTab *tab = m_player->currentLibraryTab();
    return tab ? tab->player->viewObject() : nullptr;
}

LibraryMovie *RewardPlayerPod::movie() const
{
    // Null without a tab, for a tab that is no movie, and when the view is of another type.
    return movieShown() ? qobject_cast<LibraryMovie *>(currentTabView()) : nullptr;
}

double RewardPlayerPod::movieDuration() const
{
    const LibraryMovie *shown = movie();
    return shown ? shown->duration() : 0;
}

QObject *RewardPlayerPod::webView() const
{
    if (movieShown())
        return nullptr;
    if (QObject *page = currentTabView())
        return page;
    return m_player->media() ? m_player->media()->viewObject() : nullptr;
}

QString RewardPlayerPod::coverSource() const
{
    const std::optional<LibraryVideo> video = m_player->selectedLibraryVideo();
    if (!video || !video->coverID)
        return QString();
    // The provider goes into the engine before the address is returned, because QML may request
    // the image as soon as the binding has its value.
    LibraryCoverProvider::installIn(qmlEngine(this));
    return LibraryCoverProvider::address(*video->coverID);
}

void RewardPlayerPod::resume()
{
    m_player->resume();
}

void RewardPlayerPod::rest()
{
    m_player->pause(QStringLiteral("休息一下"), true);
}

void RewardPlayerPod::stopViewing()
{
    m_player->stopViewing();
}

void RewardPlayerPod::toggleMovieFullscreen()
{
    m_player->toggleMovieFullscreen();
}

void RewardPlayerPod::exitMovieFullscreen()
{
    m_player->exitMovieFullscreen();
}

} // namespace kivora
