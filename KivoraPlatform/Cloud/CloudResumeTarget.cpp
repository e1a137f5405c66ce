#include "KivoraPlatform/Cloud/CloudResumeTarget.h"

#include <QCoreApplication>
#include <QThread>

namespace kivora {

namespace {

/// This thread's target, made on first use and made again once closed (a new application
/// object brings a new dispatcher).
std::shared_ptr<CloudResumeTarget> &currentTarget()
{
    thread_local std::shared_ptr<CloudResumeTarget> target;
    return target;
}

void closeMainThreadTarget()
{
    CloudResumeTarget::closeForCurrentThread();
}

} // namespace

std::shared_ptr<CloudResumeTarget> CloudResumeTarget::ofCurrentThread()
{
    std::shared_ptr<CloudResumeTarget> &target = currentTarget();
    if (target && target->isOpen())
        return target;
    QThread *thread = QThread::currentThread();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread);
    if (!dispatcher)
        return nullptr;
    target = std::make_shared<CloudResumeTarget>(dispatcher);
    const QCoreApplication *application = QCoreApplication::instance();
    if (application && application->thread() == thread) {
        // Post routines run first in the application object's destructor, while its
        // dispatcher still stands.
        qAddPostRoutine(closeMainThreadTarget);
    } else {
        // Emitted on the thread itself, before its dispatcher is deleted.
        QObject::connect(thread, &QThread::finished, [closing = std::weak_ptr<CloudResumeTarget>(target)] {
            if (const auto open = closing.lock())
                open->close();
        });
    }
    return target;
}

void CloudResumeTarget::closeForCurrentThread()
{
    if (const std::shared_ptr<CloudResumeTarget> &target = currentTarget())
        target->close();
}

void CloudResumeTarget::resume(std::coroutine_handle<> handle)
{
    std::lock_guard lock(m_mutex);
    if (m_dispatcher)
        QMetaObject::invokeMethod(m_dispatcher, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

void CloudResumeTarget::close()
{
    std::lock_guard lock(m_mutex);
    m_dispatcher = nullptr;
}

bool CloudResumeTarget::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_dispatcher != nullptr;
}

} // namespace kivora
