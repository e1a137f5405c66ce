#include "Kivora/RewardPlayer/RewardMediaFactory.h"

#include "Kivora/RewardPlayer/LibraryWebMedia.h"
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "Kivora/RewardPlayer/VaultMovieMedia.h"
#include "Kivora/RewardPlayer/WebsiteMedia.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/WebVideo/WebsitePlayback.h"

namespace kivora {

namespace {

std::unique_ptr<ViewingMedia> makeWebsiteMedia(const RewardSelection::Website &site, const QUuid &profile,
                                               TrainingStore &store)
{
    const QUrl startPage = site.startPage.value_or(QUrl(site.entry.url));
    // The caller keeps the store beyond the page.
    const std::shared_ptr<TrainingStore> keptStore(std::shared_ptr<void>(), &store);
    auto playback = std::make_unique<WebsitePlayback>(site.entry, keptStore, startPage);
    return std::make_unique<WebsiteMedia>(site.entry, startPage, profile, std::move(playback));
}

} // namespace

std::unique_ptr<ViewingMedia> makeRewardMedia(const RewardSelection &selection, const QUuid &profile,
                                              double startSeconds, TrainingStore &store)
{
    if (const RewardSelection::Website *site = selection.site())
        return makeWebsiteMedia(*site, profile, store);
    const std::shared_ptr<VideoLibrary> library = MacVideoLibrary::shared().library();
    if (!library || !selection.video())
        throw PairingFailure(QStringLiteral("视频已移除。"));
    // Web library videos play their page in the locked web player.
    if (!selection.video()->vaultMedia())
        return std::make_unique<LibraryWebMedia>(library, *selection.video(), profile, startSeconds,
                                                 RewardPlayer::shared().libraryFullscreenLocked());
    return std::make_unique<VaultMovieMedia>(library, *selection.video(), profile, startSeconds);
}

} // namespace kivora
