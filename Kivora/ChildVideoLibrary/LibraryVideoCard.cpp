/*
 * Builds a finished snapshot of display texts for one video, so the grid needs no library access
 * when it draws. The comparison at the end tells LibraryVideoGridModel which rows really changed.
 */
#include "Kivora/ChildVideoLibrary/LibraryVideoCard.h"

#include "KivoraCore/Video/VideoClock.h"
#include "KivoraCore/Video/VideoLibrary.h"
#include "KivoraCore/VideoCache/VideoCacheStore.h"
#include "Kivora/LibraryMedia/LibraryCoverProvider.h"

namespace kivora {

namespace {

// Finished wins over any saved seconds. An unfinished bookmark at 0 seconds leaves both texts
// empty, so the card shows no progress line.
void showProgress(LibraryVideoCard &card, const VideoBookmark &bookmark)
{
    if (bookmark.finished) {
        card.progressText = QStringLiteral("已看完");
        card.progressSymbol = QStringLiteral("checkmark");
    } else if (bookmark.seconds > 0) {
        card.progressText = QStringLiteral("已看 ") + formatVideoClock(bookmark.seconds);
        card.progressSymbol = QStringLiteral("clock");
    }
}

} // namespace

LibraryVideoCard LibraryVideoCard::of(const VideoLibrary &library, const LibraryVideo &video, const QUuid &profile,
                                      const VideoCache *cache)
{
    LibraryVideoCard card;
    card.id = video.id;
    card.name = video.name;
    if (video.coverID)
        card.coverSource = LibraryCoverProvider::address(*video.coverID);
    if (video.duration)
        card.lengthText = formatVideoClock(*video.duration);
    if (video.resumable)
        showProgress(card, library.bookmark(profile, video.id));
    card.tagText = library.tagNames(video).join(QStringLiteral(" · "));
    // Only the cache's own store keeps transfers.
    if (const auto *store = dynamic_cast<const VideoCacheStore *>(cache); store && video.usesCache()) {
        // A null cache never gets here, since dynamic_cast of a null pointer gives null. A managed
        // video without a transfer keeps its status unset.
        if (const std::optional<VideoCacheTransfer> transfer = store->transferForVideo(video))
            card.cacheStatus = CacheTransferStatus::of(*transfer);
    }
    // Never set together with a progress line, which needs a resumable video.
    card.resumeNote = !video.resumable && !video.usesCache();
    return card;
}

bool LibraryVideoCard::operator==(const LibraryVideoCard &other) const
{
    // Two absent statuses count as equal, one absent as different.
    auto sameStatus = [](const std::optional<CacheTransferStatus> &a, const std::optional<CacheTransferStatus> &b) {
        if (!a || !b)
            return a.has_value() == b.has_value();
        return a->text == b->text && a->symbol == b->symbol && a->failed == b->failed;
    };
    // A field added to the card must be compared here too; otherwise a change in that field alone
    // leaves the old row on screen.
    return id == other.id && name == other.name && coverSource == other.coverSource && lengthText == other.lengthText
        && progressText == other.progressText && progressSymbol == other.progressSymbol && tagText == other.tagText
        && sameStatus(cacheStatus, other.cacheStatus) && resumeNote == other.resumeNote;
}

} // namespace kivora
