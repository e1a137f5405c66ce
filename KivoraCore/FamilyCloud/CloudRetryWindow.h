#pragma once

#include <exception>
#include <optional>

namespace kivora {

/// When a model that talks to the cloud may call it again: a refusal that carries a
/// retry-after delay closes the window until that many seconds have passed on the
/// continuous clock (a change of the wall clock does not move it). A new window is open.
///
/// Each long-lived cloud model keeps one, skips its pass while it waits and notes every
/// cloud failure in it. Nothing here waits, sleeps or retries. GUI thread, like its owner.
class CloudRetryWindow {
public:
    /// True while the deadline lies ahead on the continuous clock.
    bool isWaiting() const;
    /// The continuous-clock instant (seconds since boot) before which no call is repeated.
    std::optional<double> deadline() const { return m_deadline; }

    /// Moves the deadline to the largest finite positive retry-after of `error` and of its
    /// per-item errors, counted from now; never earlier than it already is. Anything that is
    /// not a cloud error, or carries no such delay, leaves the window as it was.
    void note(const std::exception &error);
    void note(const std::exception_ptr &error);

private:
    std::optional<double> m_deadline;
};

} // namespace kivora
