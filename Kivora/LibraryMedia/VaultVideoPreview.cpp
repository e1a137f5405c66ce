/*
 * Connects FFmpeg's read and seek callbacks to a VaultReader and makes a video's cover and
 * duration from it. vaultVideoPreview keeps the reader on its stack and passes its address to the
 * media module, which comes back to it through the two packet callbacks while the grab runs. The
 * decoded frame is then turned into a JPEG.
 */
#include "Kivora/LibraryMedia/VaultVideoPreview.h"

#include "Kivora/LibraryMedia/CoverImage.h"
#include "Kivora/MediaModule/MediaModuleLoader.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VaultReader.h"

extern "C" {
#include <libavutil/error.h>
}

#include <QImage>

#include <cstdio>
#include <exception>
#include <memory>

namespace kivora {

namespace {

// The two seek values equal AVSEEK_SIZE and AVSEEK_FORCE of FFmpeg's avio.h, which is not included
// here.
constexpr int ffmpegSeekSize = 0x10000;
constexpr int ffmpegSeekForce = 0x20000;

} // namespace

int vaultPacketRead(void *reader, uint8_t *buffer, int size)
{
    if (!reader || !buffer)
        return -1;
    // The caller is C code, which an exception must not unwind through, so a failed read becomes a
    // code.
    try {
        const qint64 count = static_cast<VaultReader *>(reader)->read(reinterpret_cast<char *>(buffer), size);
        // FFmpeg expects AVERROR_EOF at the end of the data, not a count of 0.
        return count == 0 ? AVERROR_EOF : int(count);
    } catch (const std::exception &) {
        return -1;
    }
}

int64_t vaultPacketSeek(void *reader, int64_t offset, int whence)
{
    if (!reader)
        return -1;
    auto *vault = static_cast<VaultReader *>(reader);
    const int64_t size = vault->media().size;
    int64_t base = 0;
    switch (whence & ~ffmpegSeekForce) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = vault->position();
        break;
    case SEEK_END:
        base = size;
        break;
    case ffmpegSeekSize:
        return size;
    default:
        return -1;
    }
    // With a size of 1000, SEEK_END and −200 give 800; SEEK_END and 1 give 1001, which is refused
    // before the reader moves.
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0 || target > size)
        return -1;
    vault->seek(quint64(target));
    return target;
}

VaultVideoPreview vaultVideoPreview(const VaultInput &input, bool fullLength)
{
    VaultReader reader(input.media, input.folder, input.key);
    const MediaModule *media = MediaModuleLoader::shared();
    const std::optional<GrabbedVideoFrame> grabbed =
        media ? media->grabCoverFrame(&reader, vaultPacketRead, vaultPacketSeek, fullLength) : std::nullopt;
    if (!grabbed)
        throw PairingFailure(QStringLiteral("无法解码可播放的视频轨道或读取时长。"));
    if (grabbed->frame.isNull())
        throw PairingFailure(QStringLiteral("生成封面失败。"));
    return {jpegData(grabbed->frame), grabbed->duration};
}

} // namespace kivora
