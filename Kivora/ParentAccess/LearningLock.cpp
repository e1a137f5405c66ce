#include "Kivora/ParentAccess/LearningLock.h"

#include "Kivora/Migration/MacMigration.h"
#include "Kivora/ParentAccess/MacAdmin.h"

#include <QQmlEngine>

namespace kivora {

LearningLock &LearningLock::shared()
{
    static LearningLock *lock = new LearningLock(MacAdmin::shared());
    return *lock;
}

LearningLock *LearningLock::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

LearningLock::LearningLock(MacAdmin &admin, QObject *parent)
    : QObject(parent)
    , m_admin(admin)
{
}

void LearningLock::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

void LearningLock::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    emit pausedChanged();
}

void LearningLock::lock()
{
    if (m_active || !m_window)
        return;
    m_savedFlags = m_window->flags();
    m_savedVisibility = m_window->visibility();
    m_window->setFlags(m_savedFlags | Qt::WindowStaysOnTopHint);
    m_window->showFullScreen();
    setActive(true);
}

void LearningLock::unlock()
{
    if (!m_active)
        return;
    if (m_window) {
        m_window->setFlags(m_savedFlags);
        m_window->setVisibility(m_savedVisibility == QWindow::FullScreen ? QWindow::Windowed : m_savedVisibility);
    }
    setActive(false);
}

void LearningLock::refresh(QWindow *window)
{
    if (MacMigration::shared().maintenance() || window == m_window)
        return;
    unlock();
    m_window = window;
    if (m_enabled && !m_paused)
        lock();
}

void LearningLock::unlockWithParent()
{
    unlockWithParentTask();
}

QCoro::Task<> LearningLock::unlockWithParentTask()
{
    if (!m_active)
        co_return;
    const bool verified = co_await m_admin.authorize(unlockReason, true, m_window);
    if (!verified)
        co_return;
    setPaused(true);
    unlock();
}

void LearningLock::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
}

} // namespace kivora
