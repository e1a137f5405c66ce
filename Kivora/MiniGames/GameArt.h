#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

namespace kivora {

/// The pictures of the games (SVGs among the mini-game module's resources), rendered once
/// per name and pixel size and kept for later frames. GUI thread.
class GameArt {
public:
    /// The resource path of a picture by name ("SokobanCrate").
    static QString path(const QString &name);
    /// The picture rendered at `size` pixels, stretched; a null image for an unknown name.
    static QImage image(const QString &name, QSize size);

private:
    static QHash<QString, QImage> &cache();
};

} // namespace kivora
