#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

namespace kivora {

/// Whether one of the desktop's own dialogs (the file dialog, which may belong to another
/// process) is open for the program: the program is then inactive although the person is
/// still at it. QML sees the shared state as the singleton `SystemDialogState`. GUI thread.
class SystemDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool open READ isOpen WRITE setOpen NOTIFY openChanged)

public:
    static SystemDialogState &shared();
    static SystemDialogState *create(QQmlEngine *, QJSEngine *);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);

signals:
    void openChanged();

private:
    using QObject::QObject;

    bool m_open = false;
};

} // namespace kivora
