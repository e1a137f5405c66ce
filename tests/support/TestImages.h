#pragma once

// Pictures for tests that need real image bytes.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace kivora::test {

/// A PNG of `width` × `height` pixels in one colour.
inline QByteArray pngPicture(const QColor &colour, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace kivora::test
