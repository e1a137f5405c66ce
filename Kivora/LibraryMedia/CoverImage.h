#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QString>

#include <optional>

namespace kivora {

/// The JPEG of `image` at the covers' quality (0.83). PairingFailure "无法创建封面。" when no
/// JPEG writer can be made, "无法保存封面。" when the image cannot be written.
QByteArray jpegData(const QImage &image);

/// The picture of the image file at `file`, made from the full image (never an embedded
/// thumbnail) with its orientation applied, its larger side at most `maxPixelSize`; none
/// when the file is no readable image.
std::optional<QImage> thumbnailImage(const QString &file, int maxPixelSize);
/// The same picture of the image that `device` reads (a download held in memory).
std::optional<QImage> thumbnailImage(QIODevice &device, int maxPixelSize);

} // namespace kivora
