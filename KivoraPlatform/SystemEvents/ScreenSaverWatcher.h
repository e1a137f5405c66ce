#pragma once

#include <QDBusConnection>
#include <QObject>

namespace kivora {

/// Follows the desktop's screen saver on the session bus: the screen going dark or
/// locking (asleep) and coming back.
///
/// Both the freedesktop interface and GNOME's own are followed: GNOME offers the
/// freedesktop name too but announces ActiveChanged only on its own. A change is
/// reported once even when both, or several object paths, announce it.
class ScreenSaverWatcher : public QObject {
    Q_OBJECT

public:
    explicit ScreenSaverWatcher(const QDBusConnection &sessionBus, QObject *parent = nullptr);

signals:
    void screenSleep(bool asleep);

private slots:
    // Reached by name from QDBusConnection::connect.
    void onActiveChanged(bool active);

private:
    QDBusConnection m_bus;
    bool m_asleep = false;
};

} // namespace kivora
