#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace kivora::test {

/// Ends a running program with SIGKILL at the moment it enters `function`: a kill at a
/// chosen step of work far too short to catch from outside. gdb attaches to the program,
/// stops it where the function begins, after letting it pass there `passes` times, and
/// kills it there. The function is named as gdb reads it from the program's symbols
/// ("kivora::Class::method").
class BreakpointKill {
public:
    BreakpointKill(qint64 pid, const QString &function, int passes = 0);
    /// Ends the debugger if it still runs; the program goes on as before.
    ~BreakpointKill();
    BreakpointKill(const BreakpointKill &) = delete;
    BreakpointKill &operator=(const BreakpointKill &) = delete;

    /// Waits until the breakpoint is set and the program runs again; false when the
    /// debugger could not attach or does not find the function.
    bool waitUntilArmed(int timeoutMs);
    /// Waits until the program was killed where the function begins; false when it ended
    /// otherwise or did not get there in time.
    bool waitForKill(int timeoutMs);
    /// What the debugger printed, for a failure's message.
    QByteArray output();

private:
    bool waitForOutput(const QByteArray &text, int timeoutMs);

    QProcess m_debugger;
    QByteArray m_output;
};

} // namespace kivora::test
