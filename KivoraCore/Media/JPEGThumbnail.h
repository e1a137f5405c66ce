#pragma once

#include <QByteArray>

class QIODevice;

namespace kivora {

/// A small JPEG of the first image of `source` that fits `maxBytes`, for keeping pictures
/// inside records (avatar photos, gift pictures, video thumbnails).
///
/// The image is decoded scaled down so that its longer side is at most `maxPixelSize`
/// (never enlarged) and turned upright by its EXIF orientation; with `square` it is cut to
/// the centred square (an odd pixel left over goes on the right or at the bottom). It is
/// then encoded at quality 75, 50 and 30 in turn until the bytes fit.
///
/// Throws `PairingFailure`: "无法读取图片。" when no image can be decoded, "无法裁剪照片。"
/// when the square cannot be cut, "图片无法保存，请换一张图片。" when JPEG cannot be written
/// or even quality 30 exceeds `maxBytes`. Keeps no state; any thread may call it.
QByteArray makeJPEGThumbnail(QIODevice &source, bool square, int maxPixelSize, qint64 maxBytes);

/// The same for image bytes held in memory.
QByteArray makeJPEGThumbnail(const QByteArray &imageData, bool square, int maxPixelSize, qint64 maxBytes);

} // namespace kivora
