#pragma once

// Helpers of the video cache tests: keys, web videos, stored copies and pending folders made
// the way the cache makes them, and stand-ins for the cover maker and the frame screener.

#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Video/LibraryVideo.h"
#include "KivoraCore/Video/VaultReader.h"
#include "KivoraCore/VideoCache/CacheRecord.h"
#include "KivoraCore/VideoCache/CacheSealedFile.h"
#include "KivoraCore/VideoCache/VideoCacheServices.h"
#include "KivoraPlatform/Crypto/Crypto.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace kivora::test {

inline LibraryVideo cacheWebVideo(const QString &name, const QString &page, std::optional<QUuid> family = QUuid::createUuid())
{
    LibraryVideo video = LibraryVideo::make(QUuid::createUuid(), name, {}, LibraryWebPage::make(QUrl(page)), std::nullopt, false);
    video.sharedFamily = family;
    return video;
}

inline QString cacheItem(const QString &root, const QUuid &id)
{
    return QDir(root).filePath(uuidText(id));
}

inline bool writeCacheFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// The plaintext of a vault file, or an empty array when it cannot be read whole.
inline QByteArray cacheVaultPlaintext(const VaultMedia &media, const QString &folder, const QByteArray &key)
{
    try {
        VaultReader reader(media, folder, key);
        QByteArray plain(media.size, '\0');
        qint64 at = 0;
        while (at < media.size) {
            const qint64 count = reader.read(plain.data() + at, media.size - at);
            if (count < 1)
                return {};
            at += count;
        }
        return plain;
    } catch (const std::exception &) {
        return {};
    }
}

/// A sealed copy of `plain` for `video` in `folder` (made), as the cache stores it: the vault
/// file and the record bound to `id`. The record.
inline CacheRecord makeCacheCopy(const QString &folder, const QUuid &id, const QByteArray &key, const LibraryVideo &video,
                                 const QByteArray &plain, VideoReview::State state)
{
    QDir().mkpath(folder);
    const QString source = QDir(folder).filePath(QStringLiteral("plain"));
    writeCacheFile(source, plain);
    const VaultMedia media = VaultMedia::store(source, folder, key);
    QFile::remove(source);
    CacheRecord record;
    record.videoID = video.id;
    record.family = video.sharedFamily;
    record.page = std::get<LibraryWebPage>(video.source);
    record.name = video.name;
    record.media = media;
    record.encryptedBytes = QFileInfo(QDir(folder).filePath(media.fileName())).size();
    record.duration = plain.size() / 1000.0;
    record.review = VideoReview{media.id, state, {}};
    CacheSealedFile::writeInPlace(QDir(folder).filePath(QStringLiteral("record")), record.toJson(), key, id);
    return record;
}

/// A pending folder with a complete download of `plain` for `video`, as a job leaves it.
inline void makeCachePendingDownload(const QString &folder, const QUuid &id, const QByteArray &key,
                                     const LibraryVideo &video, const QByteArray &plain)
{
    QDir().mkpath(folder);
    CacheSealedFile::writeAtomically(QDir(folder).filePath(QStringLiteral("descriptor")),
                                     DownloadDescriptor{video, 0}.toJson(), key, id);
    writeCacheFile(QDir(folder).filePath(QStringLiteral("download")), plain);
}

/// Cover maker stand-in: the whole vault file must read; its length is one second per
/// thousand bytes.
inline CachePreview cacheTestPreview(const VaultInput &input, bool)
{
    if (cacheVaultPlaintext(input.media, input.folder, input.key).size() != input.media.size)
        throw std::runtime_error("the video does not read to its end");
    return CachePreview{QByteArrayLiteral("cover"), input.media.size / 1000.0};
}

/// Frame screener stand-in: a copy whose plain text holds "FLAG" at byte k is flagged at
/// second k / 1000. It reads the sealed copy, as the program's screener does.
inline VideoReview cacheTestScreen(const VaultInput &copy, const QUuid &version, const CancellationToken &)
{
    const QByteArray bytes = cacheVaultPlaintext(copy.media, copy.folder, copy.key);
    if (bytes.size() != copy.media.size)
        throw std::runtime_error("the copy does not read to its end");
    VideoReview review{version, VideoReview::State::clear, {}};
    const qsizetype flagged = bytes.indexOf("FLAG");
    if (flagged >= 0) {
        review.state = VideoReview::State::pending;
        review.mergeSegment(flagged / 1000.0, bytes.size() / 1000.0);
    }
    return review;
}

inline VideoCacheServices cacheTestServices()
{
    VideoCacheServices services;
    services.preview = cacheTestPreview;
    services.screenFile = cacheTestScreen;
    return services;
}

} // namespace kivora::test
