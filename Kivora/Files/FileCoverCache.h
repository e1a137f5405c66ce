#pragma once

#include <QCache>
#include <QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

namespace kivora {

/// The program's thumbnails of study files on the shelves: decoded images kept in memory by
/// file path, at most 32 MiB of pixels, made off the GUI thread from the picture itself or the
/// first page of a PDF, at most 560 pixels on the longer side. GUI thread.
class FileCoverCache {
public:
    static constexpr int longestSide = 560;
    static constexpr qint64 costLimit = 33'554'432;

    static FileCoverCache &shared();

    FileCoverCache();

    /// The thumbnail of the file at `path` of type identifier `type`; none when the file
    /// cannot be drawn (missing, empty, damaged, too large, or of another kind). A cached
    /// image is given without reading the file; none is never cached, so it is tried again.
    QCoro::Task<std::optional<QImage>> thumbnail(QString path, QString type);
    /// The image cached for `path`, if any.
    std::optional<QImage> cached(const QString &path) const;
    /// The thumbnail made on the calling thread (blocking); none as above.
    static std::optional<QImage> make(const QString &path, const QString &type);

private:
    QCache<QString, QImage> m_images;
};

} // namespace kivora
