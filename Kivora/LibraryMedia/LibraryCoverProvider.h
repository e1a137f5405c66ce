#pragma once

#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QUuid>

namespace kivora {

/// The covers of the program's library videos for QML images, at
/// "image://kivora-library-cover/<cover id>": opened from their sealed files. An empty
/// image for a missing or altered cover.
class LibraryCoverProvider : public QQuickImageProvider {
public:
    LibraryCoverProvider();

    static QString name() { return QStringLiteral("kivora-library-cover"); }
    static QString address(const QUuid &coverID);
    /// Gives `engine` the provider unless it has one.
    static void installIn(QQmlEngine *engine);

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

} // namespace kivora
