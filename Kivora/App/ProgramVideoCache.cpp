/*
 * Connects media reading, web pages, screening and the reward player to the callbacks a video
 * cache calls. services() fills a table with functions and install() hands it to
 * VideoLibraryOwner. The two adapters above it only convert results: one returns at once, the
 * other is a coroutine that waits for the page.
 */
#include "Kivora/App/ProgramVideoCache.h"

#include "Kivora/LibraryMedia/FrameScreening.h"
#include "Kivora/LibraryMedia/VaultVideoPreview.h"
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "Kivora/WebVideo/SharedVideoMetadata.h"
#include "KivoraCore/Video/VideoLibraryOwner.h"
#include "KivoraCore/VideoCache/CacheSetAsideNotice.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"

namespace kivora::ProgramVideoCache {

namespace {

CachePreview vaultPreview(const VaultInput &input, bool fullLength)
{
    VaultVideoPreview preview = vaultVideoPreview(input, fullLength);
    return {std::move(preview.cover), preview.duration};
}

QCoro::Task<CachePageProbe> probePage(LibraryWebPage page, bool wantsCover, bool wantsDuration, bool mediaOnly)
{
    // The page is a by-value parameter, so it lives in the coroutine's frame and can be moved on
    // into the load.
    QCoro::Task<SharedVideoMetadata> loading =
        SharedVideoMetadata::load(std::move(page), wantsCover, wantsDuration, mediaOnly);
    SharedVideoMetadata found = co_await loading;
    co_return CachePageProbe{std::move(found.cover), found.duration, std::move(found.media), found.onlineOnly};
}

} // namespace

VideoCacheServices services()
{
    VideoCacheServices services;
    services.preview = vaultPreview;
    services.probePage = probePage;
    services.screenFile = FrameScreening::shippedScreener();
    // The player is looked up when a tab has to close, not while this table is built.
    services.closeLibraryTab = [](const QUuid &video) { RewardPlayer::shared().closeLibraryTab(video); };
    services.closeTabs = [](const QUuid &entry) { RewardPlayer::shared().closeTabs(entry); };
    services.itemSetAside = [](const CacheSetAsideItem &item) {
        CacheSetAsideNotice(UserDefaults::standard()).keep(item);
    };
    return services;
}

void install()
{
    VideoLibraryOwner::useCacheServices(services());
}

} // namespace kivora::ProgramVideoCache
