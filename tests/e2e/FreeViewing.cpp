/*
 * Prepares this computer's stored data for a viewing test by writing to the profile and video
 * stores under the data root. One function loosens a child's viewing rules, the other seals a
 * movie and records it as a reviewed library video.
 */
#include "tests/e2e/FreeViewing.h"

#include "KivoraCore/Profiles/ChildProfiles.h"
#include "KivoraCore/Profiles/DeviceSecret.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraCore/Wallet/RewardCatalogEdit.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QDir>

#include <memory>
#include <optional>

namespace kivora::test {

void allowFreeViewing(const QUuid &child)
{
    ChildProfiles profiles(AppPaths::dataRoot(), std::nullopt, DeviceSecret::walletKey(), false);
    const std::shared_ptr<TrainingStore> store = profiles.store(child);
    const RewardCatalog before = store->appliedRules().catalog();
    RewardCatalog catalog = before;
    catalog.opens = 0;
    catalog.closes = 0;
    catalog.weekdayMinutes = 60;
    catalog.weekendMinutes = 60;
    catalog.freeVideoLimitMinutes = 60;
    // The edit is built from the rules as they stood and the changed copy, so before has to stay
    // untouched while catalog takes the new values.
    store->saveCatalogEdit(RewardCatalogEdit::between(before, catalog));
}

VaultMedia addFreeVaultVideo(const QString &movie, const QString &title, int seconds)
{
    VideoLibrary library(QDir(AppPaths::dataRoot()).filePath(QStringLiteral("VideoLibrary")),
                         DeviceSecret::videoLibraryKey());
    const VaultMedia vault = VaultMedia::store(movie, library.folder(), library.key());
    LibraryVideo video = LibraryVideo::make(QUuid::createUuid(), title, {}, vault, seconds, true);
    // Set before saveVideo, so the record is stored with its review.
    video.localReview = VideoReview{QUuid::createUuid(), VideoReview::State::clear, {}};
    library.saveVideo(video);
    return vault;
}

} // namespace kivora::test
