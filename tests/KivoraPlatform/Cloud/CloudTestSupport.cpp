/*
 * Gives the cloud tests throwaway accounts, stores and environments, and drives helper processes
 * by lines of text. All helper output passes through readAvailable(), which collects whole lines
 * in m_lines. ask() walks that list by the index m_consumed to find its answer, while
 * waitForLine() and lines() look at everything printed so far.
 */
#include "tests/KivoraPlatform/Cloud/CloudTestSupport.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QUuid>

#include <algorithm>

namespace kivora::test {

QProcessEnvironment homeEnvironment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    // The XDG variables are set as well because values inherited from the system would take
    // precedence over HOME.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    return environment;
}

QStringList inArchiveOrder(QStringList events)
{
    // Newest first, and equal times by the rest of the text: "5:b", "10:a", "5:a" become "10:a",
    // "5:a", "5:b". Times are compared as numbers, since as text "10" would sort below "5".
    std::sort(events.begin(), events.end(), [](const QString &a, const QString &b) {
        const double timeA = a.section(':', 0, 0).toDouble();
        const double timeB = b.section(':', 0, 0).toDouble();
        return timeA != timeB ? timeA > timeB : a.section(':', 1) < b.section(':', 1);
    });
    return events;
}

QString newCloudAccount()
{
    return QLatin1Char('_') + QUuid::createUuid().toString(QUuid::Id128);
}

void CloudFixture::open(const CloudZoneID &zone)
{
    folder = std::make_unique<QTemporaryDir>();
    account = newCloudAccount();
    container = std::make_unique<CloudContainer>(folder->path(), account);
    awaitCloud(container->privateDatabase().saveZone(zone));
}

void CloudFixture::close()
{
    // The container goes first, because destroying the QTemporaryDir deletes the folder it works
    // in.
    container.reset();
    folder.reset();
}

CloudHelperProcess::CloudHelperProcess(const QString &folder, const QString &account)
{
    // Errors go to the test's own error output, which keeps standard output for the answers.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(KIVORA_CLOUD_HELPER), {folder, account});
    m_process.waitForStarted(10000);
}

CloudHelperProcess::CloudHelperProcess(const QString &program, const QStringList &arguments,
                                       const QProcessEnvironment &environment)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setProcessEnvironment(environment);
    m_process.start(program, arguments);
    m_process.waitForStarted(10000);
}

CloudHelperProcess::~CloudHelperProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void CloudHelperProcess::readAvailable()
{
    m_partial += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        // A read may end in the middle of a line or a UTF-8 character, so only whole lines are
        // decoded: "sav" and then "ed 1\npu" give "saved 1" and leave "pu".
        m_lines.append(QString::fromUtf8(m_partial.left(end)));
        m_partial.remove(0, end + 1);
    }
}

void CloudHelperProcess::send(const QString &command)
{
    m_process.write((command + QLatin1Char('\n')).toUtf8());
    m_process.waitForBytesWritten(5000);
}

QString CloudHelperProcess::ask(const QString &command, int timeoutMilliseconds)
{
    readAvailable();
    // Lines printed before the command are skipped, so an old one is not taken for its answer.
    m_consumed = m_lines.size();
    send(command);
    QDeadlineTimer deadline(timeoutMilliseconds);
    while (!deadline.hasExpired()) {
        readAvailable();
        for (; m_consumed < m_lines.size(); ++m_consumed) {
            // Pushes can come in before the answer. They are passed over here but stay in m_lines
            // for waitForLine() and lines().
            if (!m_lines[m_consumed].startsWith(QLatin1String("push ")))
                return m_lines[m_consumed++];
        }
        if (m_process.state() == QProcess::NotRunning)
            break;
        QTest::qWait(5);
    }
    // A timeout or an ended helper gives a null string.
    return {};
}

bool CloudHelperProcess::waitForLine(const QString &line, int timeoutMilliseconds)
{
    QDeadlineTimer deadline(timeoutMilliseconds);
    // The output is looked at once even with a timeout of zero, and a line printed before the call
    // counts.
    do {
        readAvailable();
        if (m_lines.contains(line))
            return true;
        QTest::qWait(5);
    } while (!deadline.hasExpired());
    return false;
}

QStringList CloudHelperProcess::lines()
{
    readAvailable();
    return m_lines;
}

bool CloudHelperProcess::waitForCleanExit(int timeoutMilliseconds)
{
    const bool ended = m_process.waitForFinished(timeoutMilliseconds);
    readAvailable();
    return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void CloudHelperProcess::killHard()
{
    m_process.kill();
    m_process.waitForFinished(5000);
    readAvailable();
}

} // namespace kivora::test
