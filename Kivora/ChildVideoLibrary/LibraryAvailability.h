#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kivora {

class MacVideoLibrary;

/// Whether the program's video library is open and, when it could not be opened, why; the
/// retry opens it again (nothing when it is open already). GUI thread.
class LibraryAvailability : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    /// The message of the last failed attempt to open the library; empty when there is none.
    Q_PROPERTY(QString problem READ problem NOTIFY changed)

public:
    /// Over the program's video library.
    explicit LibraryAvailability(QObject *parent = nullptr);
    explicit LibraryAvailability(MacVideoLibrary &owner, QObject *parent = nullptr);

    bool isOpen() const;
    QString problem() const;

    /// "重试".
    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    MacVideoLibrary &m_owner;
};

} // namespace kivora
