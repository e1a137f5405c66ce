#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// Whether the clipboard holds a picture: the chat editor's paste hands such a clipboard
/// to the page's picture handling instead of pasting it as text. GUI thread only.
class ClipboardPicture : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE bool available() const;
};

} // namespace kivora
