#pragma once

// Pictures for tests that need real image bytes.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <algorithm>

namespace kivora::test {

/// How many pixels of two same-sized pictures differ by more than `levels` in a colour channel.
inline int pixelsDiffering(const QImage &a, const QImage &b, int levels)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::max({qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))}) > levels)
                ++count;
        }
    }
    return count;
}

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
