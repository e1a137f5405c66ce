#pragma once

#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/VideoCache/VideoCacheServices.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kivora {

/// The review state a freshly stored copy starts in: failed without a preview, or when the
/// measured length is off the expected one by more than max(1.5 %, 2 s); checking otherwise.
VideoReview::State firstReviewState(const std::optional<CachePreview> &preview, double expectedDuration);

/// Turns the pending folder's plain "download" into a cache copy: seals it into a vault file
/// beside it, previews it, writes the sealed "record" (review checking or failed) and
/// deletes "download". Touches only `folder`; blocks its thread (run it on the thread pool).
/// Returns the preview, none when it could not be made. The vault writer's, the record's and
/// the deletion's errors are thrown as they come; OperationCancelled when `cancel` is set
/// after sealing.
std::optional<CachePreview> storeDownload(const QUuid &transfer, const LibraryVideo &video, const LibraryWebPage &page,
                                          const QString &folder, const QByteArray &key, double expectedDuration,
                                          const VideoCacheServices::PreviewMaker &preview,
                                          const std::optional<CancellationToken> &cancel = std::nullopt);

} // namespace kivora
