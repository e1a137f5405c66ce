#include "Kivora/RewardPlayer/RewardMediaFactory.h"

#include "Kivora/RewardPlayer/VaultMovieMedia.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/MacVideoLibrary.h"

namespace kivora {

std::unique_ptr<ViewingMedia> makeRewardMedia(const RewardSelection &selection, const QUuid &profile,
                                              double startSeconds, TrainingStore &)
{
    const std::shared_ptr<VideoLibrary> library = MacVideoLibrary::shared().library();
    if (!library || !selection.video())
        throw PairingFailure(QStringLiteral("视频已移除。"));
    // Web sites and web library videos play in the locked web view of the video page.
    if (!selection.video()->vaultMedia())
        throw PairingFailure(QStringLiteral("无法载入视频。"));
    return std::make_unique<VaultMovieMedia>(library, *selection.video(), profile, startSeconds);
}

} // namespace kivora
