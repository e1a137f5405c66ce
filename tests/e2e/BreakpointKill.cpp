#include "tests/e2e/BreakpointKill.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>

namespace kivora::test {

namespace {

const QByteArray armedMark = QByteArrayLiteral("breakpoint-armed");
const QByteArray breakpointSet = QByteArrayLiteral("Breakpoint 1 at ");
const QByteArray breakpointHit = QByteArrayLiteral("Breakpoint 1, ");
const QByteArray killed = QByteArrayLiteral(") killed]");

} // namespace

BreakpointKill::BreakpointKill(qint64 pid, const QString &function, int passes)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Nothing is fetched for the program's libraries.
    environment.remove(QStringLiteral("DEBUGINFOD_URLS"));
    m_debugger.setProcessEnvironment(environment);
    m_debugger.setProcessChannelMode(QProcess::MergedChannels);
    // In batch mode gdb asks nothing: a function it does not know sets no breakpoint, and
    // the commands after `continue` run once the program stops.
    QStringList commands{QStringLiteral("break ") + function};
    if (passes > 0)
        commands.append(QStringLiteral("ignore 1 %1").arg(passes));
    commands << QStringLiteral("echo ") + QString::fromLatin1(armedMark) + QStringLiteral("\\n") << QStringLiteral("continue")
             << QStringLiteral("kill");
    QStringList arguments{QStringLiteral("-nx"), QStringLiteral("-batch"), QStringLiteral("-p"), QString::number(pid),
                          QStringLiteral("-iex"), QStringLiteral("set debuginfod enabled off")};
    for (const QString &command : std::as_const(commands))
        arguments << QStringLiteral("-ex") << command;
    m_debugger.start(QStringLiteral("gdb"), arguments);
}

BreakpointKill::~BreakpointKill()
{
    if (m_debugger.state() != QProcess::NotRunning) {
        // A debugger that ends takes its breakpoints with it: the kernel lets the program go.
        m_debugger.kill();
        m_debugger.waitForFinished();
    }
}

bool BreakpointKill::waitUntilArmed(int timeoutMs)
{
    return waitForOutput(armedMark, timeoutMs) && m_output.contains(breakpointSet);
}

bool BreakpointKill::waitForKill(int timeoutMs)
{
    if (!waitForOutput(killed, timeoutMs))
        return false;
    // The stop that preceded the kill was the breakpoint, not the program ending or a signal.
    const qsizetype hit = m_output.indexOf(breakpointHit);
    return hit >= 0 && hit < m_output.indexOf(killed);
}

bool BreakpointKill::waitForOutput(const QByteArray &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!output().contains(text)) {
        if (m_debugger.state() == QProcess::NotRunning || deadline.hasExpired())
            return output().contains(text);
        m_debugger.waitForReadyRead(100);
    }
    return true;
}

QByteArray BreakpointKill::output()
{
    if (m_debugger.error() == QProcess::FailedToStart && m_output.isEmpty())
        m_output = "gdb did not start: " + m_debugger.errorString().toUtf8();
    // Once the debugger has ended and its output is read, the process is no longer readable.
    if (m_debugger.openMode().testFlag(QIODevice::ReadOnly))
        m_output += m_debugger.readAll();
    return m_output;
}

} // namespace kivora::test
