#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace kivora::test {

class DesktopSession;

/// The real kivora binary, started with its own temporary folder (TMPDIR) so a test can
/// see everything an isolated run leaves behind there. A road whose program wrote a QML
/// warning to its log (a binding loop, an unknown image provider, a deprecated handler)
/// fails when the process is done with.
class KivoraProcess {
public:
    explicit KivoraProcess(QStringList arguments = {QStringLiteral("--isolated-training-test")});
    ~KivoraProcess();

    /// Sets (or, with a null value, removes) a variable of the program's environment; call
    /// before start().
    void setEnvironment(const QString &name, const QString &value);
    bool start();
    /// Starts the program on `desktop` (its home, session bus and keyring), readable by a
    /// screen reader; variables set before stay unless the desktop sets them too.
    bool startOnDesktop(const DesktopSession &desktop);
    /// Waits for the program to end by itself; false on a time-out.
    bool waitForExit(int milliseconds);
    QProcess &process() { return m_process; }
    QString temporaryFolder() const { return m_temporary.path(); }
    /// The program's XDG_RUNTIME_DIR (where its single-instance socket lives).
    QString runtimeFolder() const { return m_runtime.path(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    /// What the program wrote to stderr so far, for failure messages.
    QByteArray errorOutput();
    /// The QML warnings among the lines of `log`.
    static QStringList qmlWarnings(const QByteArray &log);

private:
    QStringList m_arguments;
    QTemporaryDir m_temporary;
    QTemporaryDir m_runtime; // Qt's XDG_RUNTIME_DIR, kept apart from TMPDIR
    QProcess m_process;
    QByteArray m_log;
};

} // namespace kivora::test
