/*
 * Paints a disc in layers: a clip circle, the gradient, then either the decoded photo or a cell of
 * the companion sheet. Whether m_photo is null decides between the two, for painting and for
 * sheetRow() alike. The setters store their value, signal and request a repaint; the sheet itself
 * is read on first use and kept for the size last drawn.
 */
#include "Kivora/DesignSystem/AvatarPortraitPicture.h"

#include "Kivora/DesignSystem/AvatarImage.h"
#include "Kivora/DesignSystem/DesignSystemLogging.h"
#include "Kivora/DesignSystem/DiagonalGradientFill.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kivora {

namespace {

// The cell edge in units of the disc's diameter.
constexpr qreal cellScale = 1.5;

} // namespace

AvatarPortraitPicture::AvatarPortraitPicture(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void AvatarPortraitPicture::setAvatar(const ChildAvatarValue &avatar)
{
    if (avatar == m_avatar)
        return;
    m_avatar = avatar;
    // Bytes that do not decode leave a null image, which is what sends painting to the sheet.
    m_photo = AvatarImage::decode(avatar.photoData());
    emit avatarChanged();
    update();
}

void AvatarPortraitPicture::setGradient(const QVariantList &colours)
{
    if (colours == m_gradient)
        return;
    m_gradient = colours;
    emit gradientChanged();
    update();
}

int AvatarPortraitPicture::sheetRow() const
{
    if (showsPhoto())
        return -1;
    // A photo that is no picture shows the rabbit.
    return m_avatar.isPhoto() ? int(ChildAvatar::Preset::rabbit) : m_avatar.presetRawValue();
}

// The sheet is 3 cells wide and 4 high. For diameter 100 and row 2 a cell is 150, so the sheet
// lies at (-25, -300) with size 450×600, and the disc shows the middle 100 of the cell's width and
// the top 100 of its height.
QRectF AvatarPortraitPicture::sheetRect(qreal diameter, int row)
{
    const qreal cell = cellScale * diameter;
    return QRectF((diameter - cell) / 2, -row * cell, 3 * cell, 4 * cell);
}

QRectF AvatarPortraitPicture::disc() const
{
    const qreal diameter = qMin(width(), height());
    return QRectF((width() - diameter) / 2, (height() - diameter) / 2, diameter, diameter);
}

void AvatarPortraitPicture::paint(QPainter *painter)
{
    const QRectF disc = this->disc();
    // An item without width or height has an empty disc and nothing to draw.
    if (disc.isEmpty())
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(disc);
    // Must precede the drawing: the sheet is far larger than the disc, and the clip hides its
    // other cells.
    painter->setClipPath(circle);
    if (!m_gradient.isEmpty())
        painter->fillRect(disc, DiagonalGradientFill::gradient(disc, m_gradient));
    if (showsPhoto())
        painter->drawImage(disc, m_photo, AvatarImage::fillingSource(m_photo.size(), disc.size()));
    else
        drawSheet(painter, disc);
}

void AvatarPortraitPicture::drawSheet(QPainter *painter, const QRectF &disc)
{
    // Reached only when no photo shows, so the row is never the -1 that sheetRow() gives for a
    // photo.
    const QRectF target = sheetRect(disc.width(), sheetRow()).translated(disc.topLeft());
    // Rendering in device pixels keeps the drawing sharp: a 450×600 target at ratio 2 asks for
    // 900×1200.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QImage &sheet = sheetImage((target.size() * scale).toSize());
    if (!sheet.isNull())
        painter->drawImage(target, sheet);
}

// Returns the kept image, so the reference is good until the next call with another size. After a
// failed read the image is null, and the next paint tries again.
const QImage &AvatarPortraitPicture::sheetImage(const QSize &pixelSize)
{
    // The sheet is a drawing: it is rendered once per size rather than scaled as pixels.
    if (m_sheet.size() == pixelSize || pixelSize.isEmpty())
        return m_sheet;
    QImageReader reader(sheetPath);
    reader.setScaledSize(pixelSize);
    m_sheet = reader.read();
    if (m_sheet.isNull())
        qCWarning(lcDesignSystem) << "Companion sheet not readable:" << reader.errorString();
    return m_sheet;
}

} // namespace kivora
