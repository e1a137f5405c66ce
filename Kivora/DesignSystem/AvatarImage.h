#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>

namespace kivora {

/// What the avatar views share about a photo: reading its bytes and framing it.
namespace AvatarImage {

/// The picture held in `data` (JPEG, PNG...), turned upright; null when it is not one.
QImage decode(const QByteArray &data);

/// The part of an image of `imageSize` that fills `target` with the aspect ratio kept:
/// the centred region whose overflow is cropped.
QRectF fillingSource(const QSizeF &imageSize, const QSizeF &target);

} // namespace AvatarImage

} // namespace kivora
