/*
 * Keeps one process-wide observer behind a mutex and passes each announced freeze to it on the
 * calling thread, with the lock already released.
 */
#include "KivoraCore/Training/ClockGuard.h"

#include "KivoraPlatform/Logging/LoggingCategory.h"

#include <exception>
#include <mutex>

KIVORA_LOGGING_CATEGORY(lcClockGuard, "ClockGuard")

namespace kivora::ClockGuard {

namespace {

std::mutex observerMutex;
FreezeObserver installedObserver;

// Returns a copy made under the lock, so that a replacement on another thread cannot destroy the
// function while it is being called.
FreezeObserver currentObserver()
{
    const std::lock_guard lock(observerMutex);
    return installedObserver;
}

} // namespace

void setFreezeObserver(FreezeObserver observer)
{
    const std::lock_guard lock(observerMutex);
    installedObserver = std::move(observer);
}

void announce(const ClockFreeze &freeze)
{
    // Called outside the lock, so an observer may replace itself.
    const FreezeObserver observer = currentObserver();
    if (!observer)
        return;
    try {
        observer(freeze);
    } catch (const std::exception &error) {
        qCWarning(lcClockGuard) << "Clock freeze observer failed:" << error.what();
    } catch (...) {
        qCWarning(lcClockGuard) << "Clock freeze observer failed";
    }
}

} // namespace kivora::ClockGuard
