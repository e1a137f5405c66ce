/*
 * Joins a locked web page to the reward player: the page's requests go out through `owner`, and
 * the reward player's calls go in to the page. The page is handed the probe at construction, and
 * `playing` reads its samples from there. The QML view is made only when the video side first asks
 * for it.
 */
#include "Kivora/RewardPlayer/WebsiteMedia.h"

#include "Kivora/WebVideo/LockedWebsitePage.h"
#include "KivoraCore/WebVideo/WebsitePlayback.h"
#include "KivoraPlatform/Clock/Clock.h"

namespace kivora {

WebsiteMedia::WebsiteMedia(const VideoEntry &entry, const QUrl &startPage, const QUuid &profile,
                           std::unique_ptr<WebsitePlayback> playback)
    : m_page(new LockedWebsitePage(entry, startPage, storageName(profile), &m_probe, std::move(playback)))
    , m_view(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/WebVideo/LockedWebsiteView.qml")),
             {{QStringLiteral("page"), QVariant::fromValue(static_cast<QObject *>(m_page.get()))}})
{
    // The reward player sets its part of `owner` after this; the page asks it each time.
    LockedWebsitePage::Owner &pageOwner = m_page->owner;
    // Each callback goes through `this` to the current `owner`, so replacing its functions later
    // needs no new wiring here.
    pageOwner.isShown = [this] { return owner.isShown(); };
    pageOwner.isKept = [this] { return owner.isKept(); };
    pageOwner.notice = [this](const QString &message) { owner.notice(message); };
    // A pause asked for by the page is passed on as a failure, which discards this player.
    pageOwner.pause = [this](const QString &message) { owner.fail(message); };
    pageOwner.stop = [this](const QString &message) { owner.stop(message); };
}

WebsiteMedia::~WebsiteMedia()
{
    // The page's deleter only posts its deletion, so the page outlives this object for a while; it
    // is stopped now rather than then.
    m_page->stop();
}

QString WebsiteMedia::storageName(const QUuid &profile)
{
    // The name depends on the profile alone, so the same child gets the same store each time.
    return QStringLiteral("child-") + profile.toString(QUuid::WithoutBraces);
}

QObject *WebsiteMedia::viewObject() const
{
    // Null until there is a host window with a QML engine; later calls return the item already
    // made.
    return m_view.item(owner.hostWindow());
}

std::optional<ViewingMedia::Playing> WebsiteMedia::playing(Instant) const
{
    const std::optional<WebVideoPlaybackProbe::Sample> sample
        = m_probe.currentSample(Clock::current().continuousTime());
    if (!sample)
        return std::nullopt;
    return Playing{sample->id, sample->title};
}

QUrl WebsiteMedia::address() const
{
    return m_page->address();
}

QString WebsiteMedia::pageTitle() const
{
    return m_page->title();
}

void WebsiteMedia::setSuspended(bool suspended)
{
    m_page->setSuspended(suspended);
}

void WebsiteMedia::savePosition()
{
    // A page may have no playback, and then there is no position to save.
    if (WebsitePlayback *playback = m_page->playback())
        playback->savePending();
}

void WebsiteMedia::close()
{
    m_page->stop();
}

} // namespace kivora
