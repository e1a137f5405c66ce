#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace kivora {

/// The migration window's idle rule: while it watches (the window is unlocked), it asks every
/// `checkInterval` how long nobody has touched this computer, and tells `idleTooLong` once the
/// answer is past `idleLimit` seconds. An unknown idle time (negative: Wayland, no X display)
/// never locks. GUI thread.
class MigrationIdleLock : public QObject {
    Q_OBJECT

public:
    /// Seconds since the last input; negative when unknown.
    using IdleSeconds = std::function<double()>;

    static constexpr std::chrono::milliseconds checkInterval{15000};
    static constexpr double idleLimit = 300;

    /// `interval` is the program's `checkInterval`; a test gives a shorter one.
    explicit MigrationIdleLock(IdleSeconds idleSeconds, std::chrono::milliseconds interval = checkInterval,
                               QObject *parent = nullptr);

    /// Starts (the first check one interval later) or stops the checks.
    void setWatching(bool watching);
    bool watching() const { return m_checks.isActive(); }

    /// Whether `idleSeconds` is past the limit.
    static bool pastLimit(double idleSeconds) { return idleSeconds > idleLimit; }

signals:
    void idleTooLong();

private:
    void check();

    IdleSeconds m_idleSeconds;
    QTimer m_checks;
};

} // namespace kivora
