/*
 * Draws a blurred rounded rectangle on the CPU and shows it as one scene-graph texture. The
 * setters, a size change and a new pixel ratio set m_stale and request an update; the scene graph
 * then calls updatePaintNode(), which has picture() scale the points to pixels and render() paint
 * them. m_stale is cleared once the node holds the new texture, so frames in between reuse the old
 * node without blurring again.
 */
#include "Kivora/DesignSystem/SoftShadow.h"

#include "Kivora/DesignSystem/ShadowBlur.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kivora {

SoftShadow::SoftShadow(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void SoftShadow::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    changed();
}

void SoftShadow::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_cornerRadius))
        return;
    m_cornerRadius = radius;
    changed();
}

void SoftShadow::setBlurRadius(qreal radius)
{
    // Clamped before the comparison, so setting -3 on a radius of 0 counts as no change and emits
    // nothing.
    radius = std::max<qreal>(0, radius);
    if (qFuzzyCompare(radius, m_blurRadius))
        return;
    m_blurRadius = radius;
    changed();
}

void SoftShadow::setVerticalOffset(qreal offset)
{
    if (qFuzzyCompare(offset, m_verticalOffset))
        return;
    m_verticalOffset = offset;
    changed();
}

qreal SoftShadow::reach() const
{
    // Each part is rounded up by itself, and one more point leaves room for the antialiased edge:
    // a blur of 6.5 with an offset of -2 gives 7 + 2 + 1 = 10.
    return std::ceil(m_blurRadius) + std::ceil(std::abs(m_verticalOffset)) + 1;
}

void SoftShadow::changed()
{
    m_stale = true;
    // One signal serves every property, so bindings to `reach`, which follows from the blur and
    // the offset, are evaluated again too.
    emit appearanceChanged();
    update();
}

void SoftShadow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The picture depends on the size alone, so a mere move keeps the texture.
    if (newGeometry.size() != oldGeometry.size()) {
        m_stale = true;
        update();
    }
}

void SoftShadow::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged) {
        m_stale = true;
        update();
    }
}

QImage SoftShadow::render(QSize size, qreal cornerRadius, qreal blurRadius, qreal offset, const QColor &color,
                          int margin)
{
    QImage picture(size + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    if (size.isEmpty() || picture.isNull() || color.alpha() == 0)
        return picture;

    // The rectangle's coverage, antialiased, then blurred.
    QImage mask(picture.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The painter ends with this block, before the mask's bytes are read.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(margin, margin + offset), QSizeF(size)), cornerRadius, cornerRadius);
        painter.drawPath(shape);
    }
    const int width = mask.width();
    const int height = mask.height();
    std::vector<float> coverage(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar *line = mask.constScanLine(y);
        for (int x = 0; x < width; ++x)
            coverage[std::size_t(y) * std::size_t(width) + std::size_t(x)] = float(line[x]) / 255.0f;
    }
    const int taps = int(std::ceil(blurRadius));
    if (taps > 0) {
        // The deviation grows with the radius: 9 pixels give (9 + 1) / 3.3333, about 3.
        const std::vector<float> weights = ShadowBlur::kernel(taps, (blurRadius + 1) / 3.3333);
        ShadowBlur::blur(coverage, width, height, weights);
    }

    const QRgb opaque = color.rgba();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The clamp keeps the alpha below within 0 to the colour's own: alpha 128 at a share
            // of 0.5 gives 64.
            const float share = std::clamp(coverage[std::size_t(y) * std::size_t(width) + std::size_t(x)], 0.0f, 1.0f);
            const int alpha = int(std::lround(float(qAlpha(opaque)) * share));
            line[x] = qPremultiply(qRgba(qRed(opaque), qGreen(opaque), qBlue(opaque), alpha));
        }
    }
    return picture;
}

QImage SoftShadow::picture(qreal ratio) const
{
    const qreal inset = reach();
    // An item of 120 x 60 points with a reach of 9 at ratio 2 has a shape of 204 x 84 pixels and a
    // margin of 18, so the picture is 240 x 120. An item smaller than twice its reach gets an
    // empty shape instead of a negative one.
    const QSize shapePixels =
        (QSizeF(width() - 2 * inset, height() - 2 * inset) * ratio).toSize().expandedTo(QSize(0, 0));
    const int margin = int(std::ceil(inset * ratio));
    QImage shadow = render(shapePixels, m_cornerRadius * ratio, m_blurRadius * ratio, m_verticalOffset * ratio,
                           m_color, margin);
    shadow.setDevicePixelRatio(ratio);
    return shadow;
}

QSGNode *SoftShadow::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (width() <= 0 || height() <= 0 || m_color.alpha() == 0) {
        delete node;
        return nullptr;
    }
    // Without a node the picture is made even when m_stale is false, as after the branch above
    // deleted the node.
    if (node && !m_stale)
        return node;
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QImage shadow = picture(ratio);
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    // The node owns the texture and drops the one it replaces; the picture itself is not
    // kept past this call.
    node->setTexture(window()->createTextureFromImage(shadow, QQuickWindow::TextureHasAlphaChannel));
    node->setSourceRect(QRectF(QPointF(0, 0), shadow.size()));
    // At the picture's own size from the item's corner, as a painted item would draw it.
    node->setRect(QRectF(QPointF(0, 0), shadow.deviceIndependentSize()));
    m_stale = false;
    return node;
}

} // namespace kivora
