/*
 * Reads the system clocks as seconds and keeps one process-wide pointer that decides which clock
 * `Clock::current()` returns.
 */
#include "KivoraPlatform/Clock/Clock.h"

#include <atomic>
#include <ctime>

namespace kivora {

namespace {

double readClock(clockid_t id)
{
    timespec now{};
    clock_gettime(id, &now);
    // 5 s and 250000000 ns give 5.25.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class SystemClock final : public Clock {
public:
    double wallTime() const override { return readClock(CLOCK_REALTIME); }
    double uptime() const override { return readClock(CLOCK_MONOTONIC); }
    double continuousTime() const override { return readClock(CLOCK_BOOTTIME); }
};

std::atomic<Clock *> installedClock{nullptr};

} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

Clock &Clock::current()
{
    // Acquire pairs with the release in setCurrent(), so a thread that sees a newly installed
    // pointer also sees the clock it points to fully built.
    Clock *clock = installedClock.load(std::memory_order_acquire);
    return clock ? *clock : system();
}

void Clock::setCurrent(Clock *clock)
{
    installedClock.store(clock, std::memory_order_release);
}

void ManualClock::advance(double seconds)
{
    m_wallTime += seconds;
    m_uptime += seconds;
    m_continuousTime += seconds;
}

void ManualClock::sleep(double seconds)
{
    // After sleep(60), continuous time has gained 60 seconds on uptime.
    m_wallTime += seconds;
    m_continuousTime += seconds;
}

} // namespace kivora
