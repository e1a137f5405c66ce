/*
 * Turns a cover ID into an image address and, when QML asks for that address, the ID back into a
 * picture from the shared library. A malformed ID, an absent library or a failed read all end in
 * an empty image.
 */
#include "Kivora/LibraryMedia/LibraryCoverProvider.h"

#include "KivoraCore/Foundation/UuidText.h"
#include "KivoraCore/Video/MacVideoLibrary.h"
#include "KivoraCore/Video/VideoLibrary.h"

namespace kivora {

LibraryCoverProvider::LibraryCoverProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QString LibraryCoverProvider::address(const QUuid &coverID)
{
    return QStringLiteral("image://") + name() + u'/' + uuidText(coverID);
}

void LibraryCoverProvider::installIn(QQmlEngine *engine)
{
    // The engine takes ownership of the provider, so nothing here deletes it.
    if (engine && !engine->imageProvider(name()))
        engine->addImageProvider(name(), new LibraryCoverProvider);
}

// Synchronous images are asked for on the GUI thread, where the library owner lives.
QImage LibraryCoverProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QImage image;
    const std::shared_ptr<VideoLibrary> library = MacVideoLibrary::shared().library();
    const QUuid coverID = QUuid::fromString(id);
    if (library && !coverID.isNull()) {
        try {
            image = QImage::fromData(library->cover(coverID), "JPEG");
        } catch (const std::exception &) {
            // No exception derived from std::exception may escape into the QML engine's call.
            image = QImage();
        }
    }
    // Fills the requested box, overflowing one side: 400×300 asked for at 100×100 gives 133×100.
    if (!image.isNull() && requestedSize.isValid())
        image = image.scaled(requestedSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}

} // namespace kivora
