/*
 * Merges the screen saver announcements of two D-Bus interfaces into one signal, using the last
 * reported state to drop repeats.
 */
#include "KivoraPlatform/SystemEvents/ScreenSaverWatcher.h"

namespace kivora {

ScreenSaverWatcher::ScreenSaverWatcher(const QDBusConnection &sessionBus, QObject *parent)
    : QObject(parent), m_bus(sessionBus)
{
    // Any object path: desktops announce from /ScreenSaver, /org/freedesktop/ScreenSaver
    // or /org/gnome/ScreenSaver.
    for (const QString &name : {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver")})
        m_bus.connect(name, QString(), name, QStringLiteral("ActiveChanged"), this, SLOT(onActiveChanged(bool)));
}

void ScreenSaverWatcher::onActiveChanged(bool active)
{
    // The state starts as awake, so an "inactive" announcement before the first "active" one is
    // dropped too.
    if (m_asleep == active)
        return;
    m_asleep = active;
    emit screenSleep(active);
}

} // namespace kivora
