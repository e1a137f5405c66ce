#pragma once

#include <QByteArray>

class QImage;

namespace kivora {

/// Pictures a child attaches, as the assistant keeps and sends them: upright, at most
/// `maximumSide` pixels on the longer side, a fresh JPEG of quality 82 without any of the
/// source's metadata, at most `maximumBytes`.
namespace PicturePreparation {
inline constexpr int maximumSide = 2048;
inline constexpr qsizetype maximumSourceBytes = 52'428'800;
inline constexpr qsizetype maximumBytes = 6'291'456;
inline constexpr int quality = 82;
} // namespace PicturePreparation

/// The JPEG of an image file's bytes (any format Qt reads; the first image of a file that
/// holds several). Throws PairingFailure "无法读取图片，请选择小于 50 MB 的图片。" (empty,
/// over 50 MiB, not an image), "无法转换图片。" (no JPEG writer) or "图片过大，请裁小后再发送。".
/// Pure and thread-safe; heavy enough for a worker thread.
QByteArray preparePicture(const QByteArray &data);

/// The JPEG of a picture already in memory (pasted from the clipboard): scaled and
/// encoded as above, with no file size limit on the way in.
QByteArray preparePicture(const QImage &image);

} // namespace kivora
