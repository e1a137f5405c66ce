/*
 * Cuts a picture into horizontal strips and keeps an image node for each strip with something to
 * show. A change selects strips by its range of lines, then each is compared with the pixels it
 * last showed, so equal ones keep their node untouched. A picture of another size discards all
 * strips and starts over, which is also how the first one is shown.
 */
#include "Kivora/Practice/PictureStripsNode.h"

#include "Kivora/Practice/ImageNodes.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>

namespace kivora {

namespace {

// Premultiplied: a clear pixel is all zero.
bool isClear(const QImage &pixels)
{
    // Reads four bytes per pixel, so the picture must be in a 32-bit format.
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        if (!std::all_of(line, line + pixels.width(), [](QRgb pixel) { return pixel == 0; }))
            return false;
    }
    return true;
}

} // namespace

void PictureStripsNode::show(QQuickWindow &window, const QImage &picture, const QRect &changed)
{
    if (picture.size() != m_pictureSize) {
        rebuild(window, picture);
        return;
    }
    const QRect touched = changed.intersected(QRect(QPoint(), m_pictureSize));
    if (touched.isEmpty())
        return;
    for (int strip = touched.top() / stripHeight; strip <= touched.bottom() / stripHeight; ++strip)
        updateStrip(window, picture, std::size_t(strip));
}

void PictureStripsNode::rebuild(QQuickWindow &window, const QImage &picture)
{
    while (QSGNode *strip = firstChild()) {
        removeChildNode(strip);
        delete strip;
    }
    m_pictureSize = picture.size();
    // Rounded up: 130 lines give 3 strips, the last with 2 lines.
    m_strips.assign(std::size_t((m_pictureSize.height() + stripHeight - 1) / stripHeight), Strip());
    for (std::size_t index = 0; index < m_strips.size(); ++index)
        updateStrip(window, picture, index);
}

void PictureStripsNode::updateStrip(QQuickWindow &window, const QImage &picture, std::size_t index)
{
    Strip &strip = m_strips[index];
    const QRect lines = QRect(0, int(index) * stripHeight, picture.width(), stripHeight).intersected(picture.rect());
    QImage part = picture.copy(lines);
    const qreal ratio = picture.devicePixelRatio();
    part.setDevicePixelRatio(ratio);
    // A new strip starts with no pixels, so it is always shown.
    if (part == strip.pixels)
        return;
    // Kept for clear strips too, so one that stays clear is skipped by the comparison above.
    strip.pixels = part;
    if (isClear(part)) {
        if (strip.node) {
            removeChildNode(strip.node);
            delete strip.node;
            strip.node = nullptr;
        }
        return;
    }
    const bool added = !strip.node;
    strip.node = showImage(window, strip.node, part);
    if (added) {
        // From pixels to item units: at ratio 2, strip 1 starts at y 32.
        strip.node->setRect(QRectF(QPointF(lines.topLeft()) / ratio, QSizeF(lines.size()) / ratio));
        appendChildNode(strip.node);
    }
}

} // namespace kivora
