#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace kivora {

/// The videos' views opening the media module ahead of a play ("MediaModuleAhead.open()"):
/// a video card calls it when the child points at it or moves to it with the keyboard, so
/// that libmpv, FFmpeg and OpenCV load in the moment before the click, and never for a
/// visit of the page that plays nothing (the module, once open, stays for the session).
class MediaModuleAhead : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static MediaModuleAhead *create(QQmlEngine *, QJSEngine *);

    /// Starts opening the module on a pool thread (MediaModuleLoader::openAhead); returns at once.
    Q_INVOKABLE void open() const;

private:
    MediaModuleAhead() = default;
};

} // namespace kivora
