#include "KivoraPlatform/SystemInfo/ProcessState.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace kivora::ProcessState {

namespace {

/// The state letter of a /proc stat file: it follows the command name in brackets, which
/// may itself hold brackets.
std::optional<char> stateIn(const QString &statPath)
{
    QFile status(statPath);
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = status.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0 || nameEnd + 2 >= line.size())
        return std::nullopt;
    return line.at(nameEnd + 2);
}

bool isGone(std::optional<char> state)
{
    return !state || *state == 'Z' || *state == 'X';
}

} // namespace

std::optional<char> of(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    return stateIn(QStringLiteral("/proc/%1/stat").arg(pid));
}

bool hasEnded(qint64 pid)
{
    if (!isGone(of(pid)))
        return false;
    // A main thread that returned shows as a zombie while the process's other threads still
    // run and hold its files; the process has ended once every one of them has.
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!isGone(stateIn(tasks + QLatin1Char('/') + task + QStringLiteral("/stat"))))
            return false;
    }
    return true;
}

} // namespace kivora::ProcessState
