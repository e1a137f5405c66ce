#include "KivoraPlatform/SystemInfo/ProcessState.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kivora::ProcessState {

std::optional<char> of(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = status.readAll();
    // The state follows the command name in brackets, which may itself hold brackets.
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0 || nameEnd + 2 >= line.size())
        return std::nullopt;
    return line.at(nameEnd + 2);
}

bool hasEnded(qint64 pid)
{
    const std::optional<char> state = of(pid);
    return !state || *state == 'Z' || *state == 'X';
}

} // namespace kivora::ProcessState
