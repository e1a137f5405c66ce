/*
 * Renders SVG resources on request and keeps the images in one process-wide hash, so a repeated
 * name and size costs a lookup instead of a rendering.
 */
#include "Kivora/MiniGames/GameArt.h"

#include <QPainter>
#include <QSvgRenderer>

namespace kivora {

QString GameArt::path(const QString &name)
{
    return QStringLiteral(":/qt/qml/Kivora/MiniGames/images/") + name + QStringLiteral(".svg");
}

QHash<QString, QImage> &GameArt::cache()
{
    static QHash<QString, QImage> images;
    return images;
}

QImage GameArt::image(const QString &name, QSize size)
{
    if (size.isEmpty())
        return {};
    // Name and both sides make the key: SokobanCrate at 40 by 30 becomes "SokobanCrate@40x30".
    const QString key = name + u'@' + QString::number(size.width()) + u'x' + QString::number(size.height());
    auto found = cache().constFind(key);
    if (found != cache().constEnd())
        return *found;
    QSvgRenderer renderer(path(name));
    QImage picture;
    if (renderer.isValid()) {
        picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    // A board redrawn at many sizes (a window being resized) must not grow the cache for good.
    if (cache().size() > 256)
        cache().clear();
    // A null image is stored too, so an unknown name is not looked up again on every frame.
    cache().insert(key, picture);
    return picture;
}

} // namespace kivora
