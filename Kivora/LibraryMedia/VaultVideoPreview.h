#pragma once

#include "KivoraCore/Video/VaultMedia.h"

#include <QByteArray>

#include <cstdint>

namespace kivora {

/// A vault video's cover (JPEG) and its duration in seconds.
struct VaultVideoPreview {
    QByteArray cover;
    double duration = 0;
};

/// The cover and duration of the vault video `input`, read through FFmpeg straight from the
/// vault file (nothing plain is written): a frame near min(10 % of the length, 5 s), scaled
/// into 480 × 360. With `fullLength` the video's last seconds must be there too (a download
/// cut short fails). Blocks its thread. The reader's error when the vault file cannot be
/// opened; PairingFailure "无法解码可播放的视频轨道或读取时长。" for anything FFmpeg cannot
/// read (no video track, only cover art, another format, no duration, cut short) and when the
/// media module is unavailable, "生成封面失败。"
/// and the errors of jpegData.
VaultVideoPreview vaultVideoPreview(const VaultInput &input, bool fullLength);

/// FFmpeg's read callback over a VaultReader: the count, AVERROR_EOF at the end, −1 for a
/// failed read or a missing argument.
int vaultPacketRead(void *reader, uint8_t *buffer, int size);
/// FFmpeg's seek callback over a VaultReader: from start, current or end (force bit ignored),
/// or the size query; −1 for any other origin, an overflow or a target outside the media
/// (which keeps the position).
int64_t vaultPacketSeek(void *reader, int64_t offset, int whence);

} // namespace kivora
