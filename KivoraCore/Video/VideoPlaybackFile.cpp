/*
 * Reads a bounded plaintext range of one vault file. Both readers rely on the same range check, so
 * a buffer sized by rangeLength is filled completely or the call throws.
 */
#include "KivoraCore/Video/VideoPlaybackFile.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VaultReader.h"

namespace kivora {

namespace {

constexpr qint64 largestPlaybackRead = 524288;

} // namespace

qint64 VideoPlaybackFile::rangeLength(qint64 offset, qint64 count) const
{
    if (offset < 0 || offset > media.size || count < 0 || count > largestPlaybackRead)
        throw PairingFailure(QStringLiteral("视频读取范围无效。"));
    // Cannot go negative, as offset is at most the size: size 100, offset 90 and count 20 give 10.
    return qMin(media.size - offset, count);
}

QByteArray VideoPlaybackFile::read(qint64 offset, qint64 count) const
{
    QByteArray bytes(rangeLength(offset, count), Qt::Uninitialized);
    readInto(offset, count, bytes.data());
    return bytes;
}

void VideoPlaybackFile::readInto(qint64 offset, qint64 count, char *out) const
{
    const qint64 n = rangeLength(offset, count);
    if (n == 0)
        return;
    VaultReader reader(media, folder, key);
    if (!reader.seek(quint64(offset)))
        throw PairingFailure(QStringLiteral("找不到视频位置。"));
    // A read may give fewer bytes than asked; zero before n means the data ended early.
    for (qint64 filled = 0; filled < n;) {
        const qint64 got = reader.read(out + filled, n - filled);
        if (got == 0)
            throw PairingFailure(QStringLiteral("缓存文件不完整。"));
        filled += got;
    }
}

} // namespace kivora
