#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

class QQmlEngine;
class QJSEngine;
class QQuickItem;

namespace kivora {

/// Names for a screen reader the controls of Qt's own file chooser that have none: its
/// button to the folder above ("上一级文件夹"), its filter of file types ("文件类型") and its rows, each by the name of its file or
/// folder, the rows of every folder it comes to as well. The desktop's own chooser names its
/// controls itself; for it this does nothing. QML sees it as the singleton
/// `FileChooserReaderNames`. GUI thread.
class FileChooserReaderNames : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static inline const QString upButtonName = QStringLiteral("上一级文件夹");
    static inline const QString filterName = QStringLiteral("文件类型");

    static FileChooserReaderNames *create(QQmlEngine *, QJSEngine *);

    /// Names the controls of the chooser `dialog` (a QML FileDialog) shows now.
    Q_INVOKABLE void nameControls(QObject *dialog);

private:
    using QObject::QObject;
    /// Names the rows `list` holds now and each row it makes later.
    void nameRows(QQuickItem *list);
};

} // namespace kivora
