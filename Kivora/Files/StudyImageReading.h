#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace kivora::StudyImageReading {

/// The most pixels a study picture may have: a larger one (an image bomb, or a scan too big
/// to hold in memory) is refused before anything is decoded.
inline constexpr qint64 pixelLimit = 64'000'000;

/// Whether the file at `path` is a picture this computer can read (its format is known from
/// its first bytes); reads no pixels.
bool isImage(const QString &path);
/// The picture at `path`, turned upright as its orientation tag says, at most `longestSide`
/// pixels on its longer side when that is positive. KivoraError "文件是空的。" for an empty
/// file, "图片太大，无法打开。" beyond `pixelLimit`, "无法读取这张图片。" for anything else that
/// does not decode.
QImage read(const QString &path, int longestSide = 0);
/// `size` scaled down, keeping its aspect, so that its longer side is at most `longestSide`.
QSize fitted(const QSize &size, int longestSide);

} // namespace kivora::StudyImageReading
