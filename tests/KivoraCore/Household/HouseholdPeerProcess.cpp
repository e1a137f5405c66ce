/*
 * Runs household_peer as a separate process and turns its output and exit state into something a
 * test can check. Every launch goes through the private `start`, which sets up the side's own home
 * and environment. `run` waits for the end and reports failures in its result, while `require`
 * builds on it and aborts the test instead. `killAfter` follows the output up to a named step and
 * then kills the process, so a test can see what an interrupted command leaves behind.
 */
#include "tests/KivoraCore/Household/HouseholdPeerProcess.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <utility>

namespace kivora::test {

HouseholdPeerProcess::HouseholdPeerProcess(QString cloud, QString account, QString role, QString home)
    : m_cloud(std::move(cloud)), m_account(std::move(account)), m_role(std::move(role)), m_home(std::move(home))
{
}

HouseholdPeerProcess::Result HouseholdPeerProcess::run(const QStringList &command) const
{
    QProcess process;
    start(process, command, QString());
    Result result;
    // Waits at most two minutes. Output is collected even after a timeout, so the result still
    // shows how far the command got.
    const bool finished = process.waitForFinished(120000);
    result.answer = parse(QString::fromUtf8(process.readAllStandardOutput()));
    result.failure = QString::fromUtf8(process.readAllStandardError());
    // The order matters: the exit status means something only once the process has ended, and the
    // exit code only after a normal exit. Code 2 with "no table" on stderr gives "exit 2: no
    // table". On success `failure` still holds whatever was written to stderr.
    if (!finished)
        result.failure = QStringLiteral("did not end: ") + result.failure;
    else if (process.exitStatus() != QProcess::NormalExit)
        result.failure = QStringLiteral("crashed: ") + result.failure;
    else if (process.exitCode() != 0)
        result.failure = QStringLiteral("exit %1: %2").arg(process.exitCode()).arg(result.failure);
    else
        result.ok = true;
    return result;
}

HouseholdPeerProcess::Answer HouseholdPeerProcess::require(const QStringList &command) const
{
    const Result result = run(command);
    if (!result.ok)
        qFatal("%s %s failed (%s)", qPrintable(m_role), qPrintable(command.join(u' ')), qPrintable(result.failure));
    return result.answer;
}

void HouseholdPeerProcess::killAfter(const QStringList &command, const QString &step) const
{
    QProcess process;
    start(process, command, step);
    QByteArray seen;
    // Output arrives in arbitrary pieces, so it is gathered and searched as a whole; "stop"
    // followed by "ped=" would be missed if each piece were checked alone.
    while (!seen.contains("stopped=" + step.toUtf8())) {
        // The two minutes apply to each wait for output, not to the whole command. The wait also
        // fails when the process ends before reaching the step.
        if (!process.waitForReadyRead(120000))
            qFatal("%s never reached %s: %s", qPrintable(m_role), qPrintable(step),
                   process.readAllStandardError().constData());
        seen += process.readAllStandardOutput();
    }
    process.kill();
    // Gives the killed process time to be gone before the caller starts another on the same home.
    process.waitForFinished(30000);
}

HouseholdPeerProcess::Answer HouseholdPeerProcess::parse(const QString &text)
{
    Answer answer;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        // Splits at the first "=", so "a=b=c" gives key "a" and value "b=c". Lines without "=" or
        // with nothing before it are skipped.
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            answer.insert(line.left(equals), line.mid(equals + 1));
    }
    // Repeated keys are all kept, but QMultiMap lists the values of one key with the latest
    // inserted first, so several "message" lines come back in reverse of their printed order.
    return answer;
}

void HouseholdPeerProcess::start(QProcess &process, const QStringList &command, const QString &stopAfter) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/cache"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // A stop step inherited from the test's own environment would halt commands that are meant to
    // run to their end.
    environment.remove(QStringLiteral("KIVORA_PEER_STOP_AFTER"));
    if (!stopAfter.isEmpty())
        environment.insert(QStringLiteral("KIVORA_PEER_STOP_AFTER"), stopAfter);
    process.setProcessEnvironment(environment);
    // The peer takes cloud, account and role first, then the command with its arguments.
    process.start(QStringLiteral(KIVORA_HOUSEHOLD_PEER), QStringList{m_cloud, m_account, m_role} + command);
    if (!process.waitForStarted())
        qFatal("household_peer did not start");
}

} // namespace kivora::test
