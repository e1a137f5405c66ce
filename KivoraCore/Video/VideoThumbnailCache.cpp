/*
 * Answers a thumbnail from a load already running, else from its file, else by a new load that
 * also writes the file. The running loads are kept as futures by thumbnail, and the request that
 * began a load takes its entry out again when the load settles. Files are checked when read as
 * well as before they are written, so a damaged one is simply loaded anew.
 */
#include "KivoraCore/Video/VideoThumbnailCache.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraPlatform/Files/AtomicFile.h"
#include "KivoraPlatform/Paths/AppPaths.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QPromise>

namespace kivora {

namespace {

QString thumbnailFileId(const QUuid &id)
{
    return uuidText(id);
}

/// Runs `load` and settles `promise` with its checked bytes or its error.
QCoro::Task<void> settleThumbnailLoad(std::shared_ptr<QPromise<QByteArray>> promise, VideoThumbnailCache::Load load,
                                      QString folder, QString file)
{
    try {
        QCoro::Task<QByteArray> loading = load();
        QByteArray bytes = co_await loading;
        if (!isValidThumbnailJPEG(bytes))
            throw PairingFailure(QStringLiteral("视频封面数据不完整。"));
        QDir().mkpath(folder);
        try {
            AtomicFile::write(file, bytes);
        } catch (const std::exception &) {
            // The cache only saves a later load; the bytes are answered all the same.
        }
        promise->addResult(std::move(bytes));
    } catch (...) {
        promise->setException(std::current_exception());
    }
    // Needed after a result and after an error alike: the waiting requests go on only once the
    // future is finished.
    promise->finish();
}

} // namespace

VideoThumbnailCache::VideoThumbnailCache(QString directory)
    : m_directory(std::move(directory))
{
}

VideoThumbnailCache &VideoThumbnailCache::shared()
{
    static VideoThumbnailCache cache(QDir(AppPaths::cacheRoot()).filePath(QStringLiteral("VideoThumbnails")));
    return cache;
}

QString VideoThumbnailCache::folder(const QUuid &family, const QUuid &device) const
{
    return m_directory + u'/' + thumbnailFileId(family) + u'/' + thumbnailFileId(device);
}

QString VideoThumbnailCache::file(const VideoThumbnail &thumbnail) const
{
    return folder(thumbnail.family, thumbnail.device) + u'/' + thumbnailFileId(thumbnail.version) + QStringLiteral(".jpg");
}

QCoro::Task<QByteArray> VideoThumbnailCache::data(VideoThumbnail thumbnail, Load load)
{
    if (m_downloads.contains(thumbnail)) {
        // A copy of the future, since the first request removes the entry while this one may still
        // be waiting.
        QFuture<QByteArray> running = m_downloads.value(thumbnail);
        co_return co_await running;
    }
    QFile cached(file(thumbnail));
    if (cached.open(QIODevice::ReadOnly)) {
        // One byte more than the 6144 allowed: a longer file then fails the size check instead of
        // passing as its own first part.
        const QByteArray bytes = cached.read(6145);
        if (isValidThumbnailJPEG(bytes))
            co_return bytes;
    }
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    // Entered before the load starts, because a QCoro task runs at once up to its first suspension
    // and a request made meanwhile must find it.
    m_downloads.insert(thumbnail, future);
    settleThumbnailLoad(promise, std::move(load), folder(thumbnail.family, thumbnail.device), file(thumbnail));
    try {
        QByteArray bytes = co_await future;
        m_downloads.remove(thumbnail);
        co_return bytes;
    } catch (...) {
        m_downloads.remove(thumbnail);
        throw;
    }
}

void VideoThumbnailCache::prune(const QSet<QUuid> &keeping, const QUuid &family, const QUuid &device) const
{
    const QDir dir(folder(family, device));
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QString base = entry.section(u'.', 0, 0);
        const QUuid version = QUuid::fromString(base);
        // Only names whose part before the first dot is a 36-character id are candidates, whatever
        // follows the dot; other entries stay.
        if (base.size() != 36 || version.isNull() || keeping.contains(version))
            continue;
        QFile::remove(dir.filePath(entry));
    }
}

} // namespace kivora
