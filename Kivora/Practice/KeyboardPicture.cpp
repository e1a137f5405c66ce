/*
 * Paints an on-screen keyboard into images and shows them as scene graph nodes in two layers:
 * strips of the whole keyboard, and over them small patches for the caps of the shown key. The
 * setters only record the value, mark one or both layers stale and ask for an update.
 * updatePaintNode then paints what is stale while Qt Quick holds the GUI thread blocked, so it can
 * read the members without a lock. Redrawing the keyboard makes the caps stale too, so the
 * keyboard is handled first.
 */
#include "Kivora/Practice/KeyboardPicture.h"

#include "Kivora/Practice/ImageNodes.h"
#include "Kivora/Practice/PoolThreadPainting.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTransformNode>

#include <algorithm>
#include <cmath>

namespace kivora {

namespace {

constexpr qreal capCornerRadius = 7;
constexpr qreal bodyCornerRadius = 14;
// The keyboard is shown in strips of at most this many lines: Qt's raster engine draws
// a picture of a hundred lines or more as parts on its thread pool, waking it for every
// frame of the finger's motion that redraws the keyboard under the finger.
constexpr int stripRows = 64;

// A rounded rectangle outlined by a line of `lineWidth` centred on its edge. Its outer edge
// is put on whole pixels, as the scene graph puts its rectangles: a thin outline stays crisp.
void paintOutlined(QPainter &painter, const QRectF &shape, qreal cornerRadius, qreal lineWidth, const QColor &fill,
                   const QColor &line)
{
    const QTransform transform = painter.transform();
    const qreal scale = transform.m11();
    const QRectF outer = transform.mapRect(shape.adjusted(-lineWidth / 2, -lineWidth / 2, lineWidth / 2, lineWidth / 2));
    const QRectF aligned(std::round(outer.x()), std::round(outer.y()), std::round(outer.width()), std::round(outer.height()));
    const qreal width = lineWidth * scale;
    painter.save();
    // The rectangle is in device pixels by now, so the transform is taken away and line width and
    // radius are scaled by hand.
    painter.resetTransform();
    painter.setPen(QPen(line, width));
    painter.setBrush(fill);
    painter.drawRoundedRect(aligned.adjusted(width / 2, width / 2, -width / 2, -width / 2), cornerRadius * scale,
                            cornerRadius * scale);
    painter.restore();
}

// Draws `text` centred in `area` as a text item of its own size would lie there: its width
// and height rounded up to whole points.
void drawCentredText(QPainter &painter, const QRectF &area, const QString &text)
{
    const QFontMetricsF metrics(painter.font());
    const qreal width = std::ceil(metrics.horizontalAdvance(text));
    const qreal height = std::ceil(metrics.height());
    const QPointF topLeft(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2);
    painter.drawText(topLeft + QPointF(0, metrics.ascent()), text);
}

bool hasBump(const QString &title)
{
    // Compares the title, not the label, so a cap labelled "F" gets its bump as long as its title
    // is the lower-case letter.
    return title == QLatin1String("f") || title == QLatin1String("j");
}

} // namespace

KeyboardPicture::KeyboardPicture(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void KeyboardPicture::setCaps(const QVariantList &caps)
{
    if (caps == m_capsValue)
        return;
    m_capsValue = caps;
    m_caps.clear();
    for (const QVariant &value : caps) {
        const QVariantMap cap = value.toMap();
        // Missing fields become empty text or 0, except the label size, which falls back to 14.
        m_caps.push_back({cap.value(QStringLiteral("title")).toString(), cap.value(QStringLiteral("label")).toString(),
                          cap.value(QStringLiteral("labelSize"), 14).toReal(),
                          QRectF(cap.value(QStringLiteral("x")).toReal(), cap.value(QStringLiteral("y")).toReal(),
                                 cap.value(QStringLiteral("width")).toReal(), cap.value(QStringLiteral("height")).toReal())});
    }
    emit capsChanged();
    repaintAll();
}

void KeyboardPicture::setShownKey(const QString &key)
{
    if (key == m_shownKey)
        return;
    m_shownKey = key;
    // The strips are painted without any shown key, so a new one leaves them as they are and costs
    // only the small patches.
    m_shownCapsStale = true;
    update();
    emit shownKeyChanged();
}

void KeyboardPicture::repaintAll()
{
    m_keyboardStale = true;
    m_shownCapsStale = true;
    update();
}

void KeyboardPicture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        repaintAll();
}

void KeyboardPicture::setDrawingScale(qreal scale)
{
    if (scale == m_drawingScale)
        return;
    m_drawingScale = scale;
    emit drawingScaleChanged();
    repaintAll();
}

void KeyboardPicture::setBody(const QRectF &body)
{
    if (body == m_body)
        return;
    m_body = body;
    emit bodyChanged();
    repaintAll();
}

void KeyboardPicture::setColour(QColor &member, const QColor &colour)
{
    if (colour == member)
        return;
    member = colour;
    emit coloursChanged();
    repaintAll();
}

void KeyboardPicture::setBodyColour(const QColor &colour)
{
    setColour(m_bodyColour, colour);
}

void KeyboardPicture::setCapColour(const QColor &colour)
{
    setColour(m_capColour, colour);
}

void KeyboardPicture::setLineColour(const QColor &colour)
{
    setColour(m_lineColour, colour);
}

void KeyboardPicture::setLabelColour(const QColor &colour)
{
    setColour(m_labelColour, colour);
}

void KeyboardPicture::setBumpColour(const QColor &colour)
{
    setColour(m_bumpColour, colour);
}

void KeyboardPicture::setAccent(const QColor &colour)
{
    setColour(m_accent, colour);
}

void KeyboardPicture::setBackdrop(const QColor &colour)
{
    setColour(m_backdrop, colour);
}

QSGNode *KeyboardPicture::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const qreal ratio = window()->effectiveDevicePixelRatio();
    // Rounds outward to whole pixels: 300.5 points at ratio 1 give 301 columns.
    const QRect whole = QRectF(QPointF(), size() * ratio).toAlignedRect();
    if (whole.isEmpty()) {
        delete oldNode;
        // Painted afresh once the item has a size again (geometryChange asks for it).
        m_keyboardStale = true;
        m_shownCapsStale = true;
        return nullptr;
    }
    // A transform node that moves nothing: Qt's software renderer places nodes that join
    // the tree later (a new palette's strips, a second shown cap) from the nearest
    // transform node above them; under a plain node they were drawn at the window's origin.
    QSGNode *root = oldNode ? oldNode : new QSGTransformNode;
    if (m_keyboardStale || !root->firstChild())
        showKeyboard(*root, whole, ratio);
    if (m_shownCapsStale)
        showShownCaps(*root, ratio);
    return root;
}

void KeyboardPicture::showKeyboard(QSGNode &root, const QRect &whole, qreal ratio)
{
    // Clears the shown caps' nodes as well as the strips, which is why the caps are marked stale
    // below.
    while (QSGNode *child = root.firstChild()) {
        root.removeChildNode(child);
        delete child;
    }
    QImage keyboard;
    // The lambda writes to a local by reference and the texture is made from it right after, so
    // the call must not return before the painting is done.
    runOnPoolThread([&] { keyboard = picture(whole, ratio, QString()); });
    // The first strip's node owns the picture the others show parts of.
    QSGTexture *texture = window()->createTextureFromImage(keyboard);
    m_stripCount = 0;
    // 150 rows give strips starting at 0, 64 and 128, the last one 22 rows high.
    for (int top = 0; top < whole.height(); top += stripRows) {
        const QRect strip(0, top, whole.width(), std::min(stripRows, whole.height() - top));
        QSGImageNode *node = window()->createImageNode();
        node->setTexture(texture);
        node->setOwnsTexture(top == 0);
        node->setSourceRect(strip);
        node->setRect(QRectF(QPointF(strip.topLeft()) / ratio, QSizeF(strip.size()) / ratio));
        root.appendChildNode(node);
        ++m_stripCount;
    }
    m_keyboardStale = false;
    m_shownCapsStale = true;
    // The kept patches were painted with the old caps, colours or size and might no longer fit the
    // strips.
    m_shownCapPictures.clear();
}

void KeyboardPicture::showShownCaps(QSGNode &root, qreal ratio)
{
    // The shown caps' nodes follow the keyboard's strips, drawn over them.
    QSGNode *after = root.firstChild();
    // Steps to the last strip; whatever follows it is a cap node from an earlier pass, or null.
    for (int strip = 1; strip < m_stripCount; ++strip)
        after = after->nextSibling();
    auto *cap = static_cast<QSGImageNode *>(after->nextSibling());
    const std::vector<QRect> areas = shownCapAreas(ratio);
    const std::vector<QImage> &pictures = shownCapPictures(areas, ratio);
    // Reuses the cap nodes in order; once they run out, `cap` is null, so showImage makes a new
    // node and it is appended.
    for (std::size_t index = 0; index < areas.size(); ++index) {
        const QRect &area = areas[index];
        QSGImageNode *node = showImage(*window(), cap, pictures[index]);
        node->setRect(QRectF(QPointF(area.topLeft()) / ratio, QSizeF(area.size()) / ratio));
        if (!cap)
            root.appendChildNode(node);
        cap = static_cast<QSGImageNode *>(node->nextSibling());
    }
    // Nodes left over when the former key had more caps, for example one after two, or all of them
    // when no key is shown.
    while (cap) {
        auto *next = static_cast<QSGImageNode *>(cap->nextSibling());
        root.removeChildNode(cap);
        delete cap;
        cap = next;
    }
    m_shownCapsStale = false;
}

const std::vector<QImage> &KeyboardPicture::shownCapPictures(const std::vector<QRect> &areas, qreal ratio)
{
    // The areas are not compared: what would change them, apart from key and ratio, marks the
    // keyboard stale and so empties this store.
    const auto kept = std::find_if(m_shownCapPictures.begin(), m_shownCapPictures.end(),
                                   [&](const ShownCapPictures &entry) { return entry.key == m_shownKey && entry.ratio == ratio; });
    if (kept != m_shownCapPictures.end()) {
        // Moves the entry to the front, so the list runs from the latest used to the longest
        // unused and pop_back drops the latter. The returned reference holds only until the list
        // next changes.
        std::rotate(m_shownCapPictures.begin(), kept, kept + 1);
        return m_shownCapPictures.front().pictures;
    }
    constexpr std::size_t keptKeys = 8;
    if (m_shownCapPictures.size() == keptKeys)
        m_shownCapPictures.pop_back();
    ShownCapPictures painted{m_shownKey, ratio, {}};
    for (const QRect &area : areas)
        painted.pictures.push_back(picture(area, ratio, m_shownKey));
    m_shownCapPictures.insert(m_shownCapPictures.begin(), std::move(painted));
    return m_shownCapPictures.front().pictures;
}

std::vector<QRect> KeyboardPicture::shownCapAreas(qreal pixelRatio) const
{
    std::vector<QRect> areas;
    if (m_shownKey.isEmpty())
        return areas;
    const qreal pixels = m_drawingScale * pixelRatio;
    const QRect whole = QRectF(QPointF(), size() * pixelRatio).toAlignedRect();
    for (const Cap &cap : m_caps) {
        if (cap.title != m_shownKey)
            continue;
        const QRectF shape(cap.shape.topLeft() * pixels, cap.shape.size() * pixels);
        // The margin is one keyboard unit, for the outer half of the shown cap's 2-wide line, plus
        // one pixel for rounding: a cap from 20 to 100 pixels at 2 pixels per unit gives 17 to
        // 103. The cut to `whole` keeps a cap at the edge from reaching outside the picture.
        const QRect area = shape.adjusted(-pixels - 1, -pixels - 1, pixels + 1, pixels + 1).toAlignedRect() & whole;
        if (!area.isEmpty())
            areas.push_back(area);
    }
    return areas;
}

QImage KeyboardPicture::picture(const QRect &area, qreal pixelRatio, const QString &shownKey) const
{
    // A fully opaque backdrop needs no alpha channel; one that is even partly transparent is not
    // painted at all, and the image starts clear instead.
    const bool opaque = m_backdrop.alpha() == 255;
    QImage image(area.size(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(opaque ? m_backdrop : QColor(Qt::transparent));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Translating before scaling keeps the offset in pixels, so a point lands at its position
    // times `pixels` minus the area's corner, and a patch lines up with the same pixels in the
    // strips.
    painter.translate(-area.topLeft());
    const qreal pixels = m_drawingScale * pixelRatio;
    painter.scale(pixels, pixels);
    paintPart(painter, QRectF(QPointF(area.topLeft()) / pixels, QSizeF(area.size()) / pixels), shownKey);
    return image;
}

void KeyboardPicture::paintPart(QPainter &painter, const QRectF &visible, const QString &shownKey) const
{
    // A part clear of the body's rounded outline has the body filled plainly.
    const qreal clearOfOutline = bodyCornerRadius + 1;
    // The margin is 15, so for a body of 600 by 200 at the origin the plain fill serves parts
    // lying within 15 to 585 across and 15 to 185 down.
    if (m_body.adjusted(clearOfOutline, clearOfOutline, -clearOfOutline, -clearOfOutline).contains(visible))
        painter.fillRect(visible, m_bodyColour);
    else
        paintOutlined(painter, m_body, bodyCornerRadius, 1, m_bodyColour, m_lineColour);
    for (const Cap &cap : m_caps) {
        // The extra 1 covers the outline outside the shape. Neighbours that reach into a patch are
        // painted too, in their usual colours, since the patch hides the strips beneath it.
        if (cap.shape.adjusted(-1, -1, 1, 1).intersects(visible))
            paintCap(painter, cap, !shownKey.isEmpty() && cap.title == shownKey);
    }
}

void KeyboardPicture::paintCap(QPainter &painter, const Cap &cap, bool shown) const
{
    paintOutlined(painter, cap.shape, capCornerRadius, shown ? 2 : 1, shown ? m_accent : m_capColour,
                  shown ? m_accent : m_lineColour);
    QFont font(QStringLiteral("sans-serif"));
    font.setPixelSize(qRound(cap.labelSize));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(shown ? QColor(Qt::white) : m_labelColour);
    const qreal line = shown ? 2 : 1;
    drawCentredText(painter, cap.shape.adjusted(-line / 2, -line / 2, line / 2, line / 2), cap.label);
    if (hasBump(cap.title)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(shown ? QColor(Qt::white) : m_bumpColour);
        painter.drawRoundedRect(QRectF(cap.shape.center().x() - 4, cap.shape.bottom() - 5, 8, 2), 1, 1);
    }
}

} // namespace kivora
