#include "KivoraPlatform/SystemEvents/SystemEvents.h"

#include "KivoraPlatform/SystemEvents/ClockChangeWatcher.h"
#include "KivoraPlatform/SystemEvents/LogindWatcher.h"
#include "KivoraPlatform/SystemEvents/ScreenSaverWatcher.h"
#include "KivoraPlatform/SystemEvents/SystemEventsLogging.h"

#include <utility>

KIVORA_LOGGING_CATEGORY(lcSystemEvents, "SystemEvents")

namespace kivora {

SystemEvents &SystemEvents::shared()
{
    static SystemEvents *events = new SystemEvents;
    return *events;
}

SystemEvents::SystemEvents(QObject *parent)
    : SystemEvents(QDBusConnection::systemBus(), QDBusConnection::sessionBus(), parent)
{
}

SystemEvents::SystemEvents(const QDBusConnection &systemBus, const QDBusConnection &sessionBus, QObject *parent)
    : QObject(parent)
{
    auto *clock = new ClockChangeWatcher(this);
    connect(clock, &ClockChangeWatcher::clockChanged, this, &SystemEvents::clockChanged);

    if (systemBus.isConnected()) {
        auto *logind = new LogindWatcher(systemBus, this);
        m_logind = logind;
        connect(logind, &LogindWatcher::systemWillShutDown, this, &SystemEvents::systemWillShutDown);
        connect(logind, &LogindWatcher::sessionClosing, this, &SystemEvents::sessionClosing);
        connect(logind, &LogindWatcher::willSleep, this, &SystemEvents::willSleep);
        connect(logind, &LogindWatcher::didWake, this, &SystemEvents::didWake);
        connect(logind, &LogindWatcher::sessionLocked, this, &SystemEvents::sessionLocked);
        connect(logind, &LogindWatcher::sessionUnlocked, this, &SystemEvents::sessionUnlocked);
        connect(logind, &LogindWatcher::sessionBecameInactive, this, &SystemEvents::sessionBecameInactive);
        connect(logind, &LogindWatcher::sessionBecameActive, this, &SystemEvents::sessionBecameActive);
    } else {
        qCDebug(lcSystemEvents) << "No system bus: sleep and login-session events are not watched";
    }

    if (sessionBus.isConnected()) {
        auto *screenSaver = new ScreenSaverWatcher(sessionBus, this);
        connect(screenSaver, &ScreenSaverWatcher::screenSleep, this, &SystemEvents::screenSleep);
    } else {
        qCDebug(lcSystemEvents) << "No session bus: the screen saver is not watched";
    }
}

void SystemEvents::askWhetherSystemEnds(std::function<void(bool)> answer)
{
    if (m_logind)
        m_logind->askWhetherSystemEnds(std::move(answer));
    else
        answer(false);
}

} // namespace kivora
