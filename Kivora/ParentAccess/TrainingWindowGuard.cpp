/*
 * Filters the close events of one window and lets a close pass only after a parent was verified.
 * The first close is swallowed and starts a coroutine; on success that coroutine marks approval
 * and closes the window itself, and the second event, meeting the mark, goes on to the other
 * handlers.
 */
#include "Kivora/ParentAccess/TrainingWindowGuard.h"

#include "Kivora/ParentAccess/LearningLock.h"
#include "Kivora/ParentAccess/MacAdmin.h"
#include "Kivora/ParentAccess/PINChallengeHost.h"

#include <QEvent>

namespace kivora {

TrainingWindowGuard::Services TrainingWindowGuard::Services::standard()
{
    // The shared objects are looked up at each call, not when the guard is built.
    return {
        .learningLockActive = [] { return LearningLock::shared().active(); },
        .verificationShown = [] { return PINChallengeHost::shared().pending(); },
        .authorize = [](QString title, QWindow *window) { return MacAdmin::shared().authorize(title, true, window); },
    };
}

TrainingWindowGuard::TrainingWindowGuard(QObject *parent)
    : TrainingWindowGuard(Services::standard(), parent)
{
}

TrainingWindowGuard::TrainingWindowGuard(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

TrainingWindowGuard::~TrainingWindowGuard()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void TrainingWindowGuard::setWindow(QWindow *window)
{
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    emit windowChanged();
}

bool TrainingWindowGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Close || watched != m_window)
        return QObject::eventFilter(watched, event);
    if (askToClose(m_window))
        return QObject::eventFilter(watched, event);
    // Ignoring the event marks the close as refused; returning true keeps it from the window
    // itself.
    event->ignore();
    return true;
}

bool TrainingWindowGuard::askToClose(QWindow *window)
{
    // Checked before the approval, so a lock that became active while the parent was answering
    // still refuses the verified close.
    if (m_services.learningLockActive())
        return false;
    if (m_approved) {
        // An approval is used up by one close; the next close asks again.
        m_approved = false;
        return true;
    }
    if (m_pending || m_services.verificationShown())
        return false;
    m_pending = true;
    // Runs on by itself while the parent answers; the window stays open meanwhile.
    QCoro::Task<> verifying = verifyAndClose(window);
    Q_UNUSED(verifying)
    return false;
}

QCoro::Task<> TrainingWindowGuard::verifyAndClose(QPointer<QWindow> window)
{
    QPointer<TrainingWindowGuard> self(this);
    QCoro::Task<bool> asking = m_services.authorize(closeTitle, window);
    const bool verified = co_await asking;
    if (!self)
        co_return;
    if (verified && window) {
        m_approved = true;
        window->close();
        // The close may not have come back through the guard.
        m_approved = false;
    }
    m_pending = false;
}

} // namespace kivora
