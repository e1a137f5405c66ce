#include "KivoraPlatform/SystemEvents/ClockChangeWatcher.h"

#include "KivoraPlatform/SystemEvents/SystemEventsLogging.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sys/timerfd.h>
#include <unistd.h>

namespace kivora {

ClockChangeWatcher::ClockChangeWatcher(QObject *parent) : QObject(parent)
{
    m_timer = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timer < 0 || !arm()) {
        qCDebug(lcSystemEvents) << "Clock changes are not watched:" << std::strerror(errno);
        if (m_timer >= 0)
            ::close(m_timer);
        m_timer = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_timer, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ClockChangeWatcher::onReadable);
}

ClockChangeWatcher::~ClockChangeWatcher()
{
    delete m_notifier;
    if (m_timer >= 0)
        ::close(m_timer);
}

bool ClockChangeWatcher::arm()
{
    // An absolute expiry at the end of time: the timer only ever ends by cancellation.
    itimerspec farFuture {};
    farFuture.it_value.tv_sec = std::numeric_limits<time_t>::max();
    return ::timerfd_settime(m_timer, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &farFuture, nullptr) == 0;
}

void ClockChangeWatcher::onReadable()
{
    std::uint64_t expirations = 0;
    const ssize_t result = ::read(m_timer, &expirations, sizeof expirations);
    const bool cancelled = result < 0 && errno == ECANCELED;
    if (result < 0 && !cancelled)
        return; // EAGAIN: nothing to read after all
    // A cancelled timer is armed anew so that it goes on waiting for the next setting.
    if (!arm()) {
        qCWarning(lcSystemEvents) << "Cannot re-arm the clock-change timer:" << std::strerror(errno);
        m_notifier->setEnabled(false);
    }
    if (cancelled)
        emit clockChanged();
}

} // namespace kivora
