#pragma once

#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Video/VaultMedia.h"

#include <QByteArray>
#include <QString>

namespace kivora {

/// A local video file enciphered into the library's vault, with what its frames told.
struct SealedVideo {
    VaultMedia media;
    double duration = 0;
    /// The JPEG cover.
    QByteArray cover;
};

/// Enciphers the video file `file` into a new vault file in `folder` under `key`, then
/// reads its cover and duration back from the vault file. The source file is only read.
/// Blocks: run it on the thread pool. The vault's errors ("视频文件为空或过大。" …,
/// OperationCancelled when `cancel` is set before a chunk) or the preview's ("无法解码可播放
/// 的视频轨道或读取时长。" …); no vault file is left after a failure.
SealedVideo sealVideoFile(const QString &file, const QString &folder, const QByteArray &key,
                          const CancellationToken &cancel);

} // namespace kivora
