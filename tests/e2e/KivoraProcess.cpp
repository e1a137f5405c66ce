#include "tests/e2e/KivoraProcess.h"

#include "tests/support/DesktopSession.h"
#include "tests/support/ScreenReader.h"

namespace kivora::test {

KivoraProcess::KivoraProcess(QStringList arguments)
    : m_arguments(std::move(arguments))
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), m_temporary.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(QStringLiteral(KIVORA_BINARY));
    m_process.setArguments(m_arguments);
}

KivoraProcess::~KivoraProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void KivoraProcess::setEnvironment(const QString &name, const QString &value)
{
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
    return m_process.readAllStandardError();
}

bool KivoraProcess::startOnDesktop(const DesktopSession &desktop)
{
    for (auto variable = desktop.variables().cbegin(); variable != desktop.variables().cend(); ++variable)
        setEnvironment(variable.key(), variable.value());
    setEnvironment(ScreenReader::programVariable, QStringLiteral("1"));
    return start();
}

} // namespace kivora::test
