/*
 * Runs the program as a child process whose environment is put together before it starts: the
 * constructor copies the test's own and points the temporary folders elsewhere, then
 * setEnvironment() and startOnDesktop() change single variables. errorOutput() gathers stderr in
 * m_log, and the destructor searches that whole log for QML warnings, which can still fail the
 * running test.
 */
#include "tests/e2e/KivoraProcess.h"

#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"

#include <QRegularExpression>
#include <QTest>

namespace kivora::test {

KivoraProcess::KivoraProcess(QStringList arguments)
    : m_arguments(std::move(arguments))
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), m_temporary.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    // The program's warnings (QML's among them) come to its stderr, not to the journal.
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(QStringLiteral(KIVORA_BINARY));
    m_process.setArguments(m_arguments);
}

KivoraProcess::~KivoraProcess()
{
    // The program is ended before its log is read, so that its last lines are searched too.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    const QStringList warnings = qmlWarnings(errorOutput());
    // Reported only while a test function runs that has not failed yet, so the warnings do not add
    // to an earlier failure.
    if (!warnings.isEmpty() && QTest::currentTestFunction() && !QTest::currentTestFailed())
        QTest::qFail(qPrintable(QStringLiteral("the program's QML warnings:\n") + warnings.join(u'\n')), __FILE__,
                     __LINE__);
}

QStringList KivoraProcess::qmlWarnings(const QByteArray &log)
{
    // "qrc:/qt/qml/Kivora/…/Page.qml:12:5: …", and the engine's lines that name no file.
    static const QRegularExpression qmlLine(
        QStringLiteral(R"((?:qrc|file):/\S+\.qml:\d+(?::\d+)?:|^QML |Binding loop detected|Invalid image provider)"));
    QStringList warnings;
    for (const QString &line : QString::fromUtf8(log).split(u'\n')) {
        if (qmlLine.match(line).hasMatch())
            warnings.append(line);
    }
    return warnings;
}

void KivoraProcess::setEnvironment(const QString &name, const QString &value)
{
    // processEnvironment() returns a copy, which has to be set again to take effect at the next
    // start.
    QProcessEnvironment environment = m_process.processEnvironment();
    if (value.isNull())
        environment.remove(name);
    else
        environment.insert(name, value);
    m_process.setProcessEnvironment(environment);
}

bool KivoraProcess::start()
{
    m_process.start();
    return m_process.waitForStarted(10000);
}

bool KivoraProcess::waitForExit(int milliseconds)
{
    return m_process.waitForFinished(milliseconds);
}

QByteArray KivoraProcess::errorOutput()
{
    // Reading empties the process's buffer, so the text is added to m_log and a later call still
    // returns everything from the beginning.
    m_log += m_process.readAllStandardError();
    return m_log;
}

bool KivoraProcess::startOnDesktop(const DesktopSession &desktop)
{
    for (auto variable = desktop.variables().cbegin(); variable != desktop.variables().cend(); ++variable)
        setEnvironment(variable.key(), variable.value());
    // Set after the desktop's variables, so none of them can replace it.
    setEnvironment(ScreenReader::programVariable, QStringLiteral("1"));
    return start();
}

} // namespace kivora::test
