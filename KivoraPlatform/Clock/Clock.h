#pragma once

namespace kivora {

/// The three clocks the program reads, all in seconds.
///
/// Production code reads `Clock::current()`; tests install a `ManualClock` so that
/// timed behaviour (rounds, lock-outs, clock-change detection) runs instantly.
class Clock {
public:
    virtual ~Clock() = default;

    /// Wall-clock time: seconds since 1970-01-01 00:00:00 UTC, with sub-second precision.
    virtual double wallTime() const = 0;
    /// Awake time since boot (CLOCK_MONOTONIC): stops while the machine sleeps.
    virtual double uptime() const = 0;
    /// Time since boot including sleep (CLOCK_BOOTTIME).
    virtual double continuousTime() const = 0;

    /// The clock in force: the system clock unless a test installed another.
    static Clock &current();
    /// Installs `clock` (not owned) as the current clock; nullptr restores the system clock.
    static void setCurrent(Clock *clock);
    static Clock &system();
};

/// A clock that only moves when told to; for tests.
class ManualClock : public Clock {
public:
    explicit ManualClock(double wallTime = 700000000.0, double uptime = 1000.0, double continuousTime = 1000.0)
        : m_wallTime(wallTime), m_uptime(uptime), m_continuousTime(continuousTime) {}

    double wallTime() const override { return m_wallTime; }
    double uptime() const override { return m_uptime; }
    double continuousTime() const override { return m_continuousTime; }

    /// Lets `seconds` pass on all three clocks, as time passes on an awake machine.
    void advance(double seconds);
    /// Lets `seconds` pass asleep: wall and continuous time move, uptime does not.
    void sleep(double seconds);
    /// Sets the wall clock alone, as a user changing the system time does.
    void setWallTime(double wallTime) { m_wallTime = wallTime; }
    void setUptime(double uptime) { m_uptime = uptime; }
    void setContinuousTime(double continuousTime) { m_continuousTime = continuousTime; }

private:
    double m_wallTime;
    double m_uptime;
    double m_continuousTime;
};

/// Installs a clock for the lifetime of a scope (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock &clock) { Clock::setCurrent(&clock); }
    ~ScopedClock() { Clock::setCurrent(nullptr); }
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;
};

} // namespace kivora
