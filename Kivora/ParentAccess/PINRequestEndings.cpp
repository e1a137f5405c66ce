/*
 * Ties the pending verification request to the presence of the person it is shown to. Application,
 * sleep and session signals are connected once, in the constructor, while the window's signals are
 * reconnected whenever the request changes; all of them lead to the same unverified finish.
 */
#include "Kivora/ParentAccess/PINRequestEndings.h"

#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "KivoraPlatform/SystemEvents/SystemEvents.h"

#include <QGuiApplication>

namespace kivora {

PINRequestEndings::PINRequestEndings(PINChallenge &challenge, SystemEvents &events, QObject *parent)
    : QObject(parent)
    , m_challenge(challenge)
{
    connect(&m_challenge, &PINChallenge::requestChanged, this, &PINRequestEndings::followRequestWindow);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            endPending();
    });
    connect(&events, &SystemEvents::screenSleep, this, [this](bool asleep) {
        if (asleep)
            endPending();
    });
    connect(&events, &SystemEvents::willSleep, this, &PINRequestEndings::endPending);
    connect(&events, &SystemEvents::sessionBecameInactive, this, &PINRequestEndings::endPending);
    // Picks up a request that was already pending before the connections existed.
    followRequestWindow();
}

void PINRequestEndings::followRequestWindow()
{
    // Without this, hiding the window of an earlier request would end a later one, and repeated
    // changes over one window would stack up connections.
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    const auto &request = m_challenge.request();
    m_window = request ? qobject_cast<QWindow *>(request->window.data()) : nullptr;
    if (!m_window)
        return;
    // A closed window is hidden (or destroyed); either way its card is gone.
    connect(m_window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            endPending();
    });
    connect(m_window, &QObject::destroyed, this, &PINRequestEndings::endPending);
    connect(m_window, &QWindow::activeChanged, this, [this] {
        // The request is read afresh here; one that is not a phone request survives the loss of
        // focus to another window.
        const auto &pending = m_challenge.request();
        if (m_window && !m_window->isActive() && pending && pending->isPhone())
            endPending();
    });
}

void PINRequestEndings::endPending()
{
    m_challenge.finish(false);
}

} // namespace kivora
