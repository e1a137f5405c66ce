#pragma once

#include "KivoraCore/Video/VideoThumbnail.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>

namespace kivora {

/// The parent side's cache of reported cover thumbnails: one JPEG file per version under
/// <directory>/<family>/<device>/<version>.jpg, read on every request. Concurrent requests for
/// one thumbnail share one load. GUI thread.
class VideoThumbnailCache {
public:
    using Load = std::function<QCoro::Task<QByteArray>()>;

    explicit VideoThumbnailCache(QString directory);
    /// The cache in the user's cache folder, "VideoThumbnails".
    static VideoThumbnailCache &shared();

    /// The folder of one computer's thumbnails; creates nothing.
    QString folder(const QUuid &family, const QUuid &device) const;
    /// The thumbnail's JPEG bytes from the cache, else from `load` (stored when valid).
    /// PairingFailure "视频封面数据不完整。" for loaded bytes that are no valid thumbnail; the
    /// load's own error passes on to every request that waited for it.
    QCoro::Task<QByteArray> data(VideoThumbnail thumbnail, Load load);
    /// Removes the computer's cached thumbnails whose version is not in `keeping`; never fails.
    void prune(const QSet<QUuid> &keeping, const QUuid &family, const QUuid &device) const;

private:
    QString file(const VideoThumbnail &thumbnail) const;

    QString m_directory;
    QHash<VideoThumbnail, QFuture<QByteArray>> m_downloads;
};

} // namespace kivora
