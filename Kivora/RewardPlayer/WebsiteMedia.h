#pragma once

#include "Kivora/RewardPlayer/ViewingMedia.h"
#include "Kivora/RewardPlayer/WebPageView.h"
#include "Kivora/RewardPlayer/WebViewPlayerDeleter.h"
#include "KivoraCore/WebVideo/WebVideoPlaybackProbe.h"

#include <QUuid>

#include <memory>

namespace kivora {

class LockedWebsitePage;
class WebsitePlayback;
struct VideoEntry;

/// The locked web view of an allowed video web site as the reward player counts it: the
/// watch probe says what plays, and the page's position keeper saves where the child is.
class WebsiteMedia : public ViewingMedia {
public:
    /// The page of `entry` at `startPage`, with the site data of the child `profile`.
    WebsiteMedia(const VideoEntry &entry, const QUrl &startPage, const QUuid &profile,
                 std::unique_ptr<WebsitePlayback> playback);
    ~WebsiteMedia() override;

    LockedWebsitePage &page() const { return *m_page; }

    QObject *viewObject() const override;
    std::optional<Playing> playing(Instant now) const override;
    QUrl address() const override;
    QString pageTitle() const override;
    void setSuspended(bool suspended) override;
    void replay() override {}
    void savePosition() override;
    void close() override;

    /// The name of the child's own store of site data.
    static QString storageName(const QUuid &profile);

private:
    mutable WebVideoPlaybackProbe m_probe;
    std::unique_ptr<LockedWebsitePage, WebViewPlayerDeleter> m_page;
    /// Taken down before the object behind it.
    mutable WebPageView m_view;
};

} // namespace kivora
