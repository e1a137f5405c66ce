/*
 * Turns system events into sign-outs of the child session. The constructor makes all connections;
 * both sleep events meet in screenSleepChanged, while focus changes are compared with the state
 * remembered from the previous change.
 */
#include "Kivora/App/SessionGuards.h"

#include "KivoraCore/Session/ChildSession.h"
#include "KivoraPlatform/SystemEvents/SystemEvents.h"

#include <QGuiApplication>

namespace kivora {

SessionGuards::SessionGuards(ChildSession &session, SystemEvents &events, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_applicationState(qGuiApp ? QGuiApplication::applicationState() : Qt::ApplicationInactive)
{
    // The session itself decides whether the child has a PIN, so no guard checks it first.
    connect(&events, &SystemEvents::sessionBecameInactive, this,
            [this] { m_session.signOutIfPINProtected(userSwitchReason); });
    connect(&events, &SystemEvents::screenSleep, this, &SessionGuards::screenSleepChanged);
    // Suspending the machine darkens its screens as well.
    connect(&events, &SystemEvents::willSleep, this, [this] { screenSleepChanged(true); });
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &SessionGuards::applicationStateChanged);
}

void SessionGuards::screenSleepChanged(bool asleep)
{
    if (asleep)
        m_session.signOutIfPINProtected(screenSleepReason);
}

void SessionGuards::applicationStateChanged(Qt::ApplicationState state)
{
    // Only the step out of Active counts: Active to Inactive signs out, a following Inactive to
    // Hidden does not.
    const bool leftForeground = m_applicationState == Qt::ApplicationActive && state != Qt::ApplicationActive;
    // Stored before the testing check, so the remembered state stays current during a test too.
    m_applicationState = state;
    // The isolated training test keeps its child when another window takes the focus.
    if (leftForeground && !m_session.testing())
        m_session.signOutIfPINProtected(leftForegroundReason);
}

} // namespace kivora
