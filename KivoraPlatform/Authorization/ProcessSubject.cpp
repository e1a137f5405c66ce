/*
 * Names the running process for polkit by pid and start time, and converts that pair to and from
 * its D-Bus form. `current` registers the type, so it can travel in a `QVariant`, and reads the
 * start time from /proc.
 */
#include "KivoraPlatform/Authorization/ProcessSubject.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QFile>
#include <QVariantMap>

#include <unistd.h>

namespace kivora {

namespace {

const QString unixProcessKind = QStringLiteral("unix-process");

/// Field 22 of /proc/self/stat; the fields are counted after the command name, which
/// may itself hold spaces and parentheses.
std::optional<quint64> ownStartTime()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The last parenthesis ends the name: in "4242 (my) app) S 1" the first one would cut it
    // short.
    const qsizetype commandEnd = line.lastIndexOf(')');
    if (commandEnd < 0)
        return std::nullopt;
    // After the command: state (field 3) ... start time (field 22).
    const QList<QByteArray> fields = line.mid(commandEnd + 1).simplified().split(' ');
    // Index 0 is field 3, so field 22 is at index 19 and at least 20 fields are needed.
    constexpr qsizetype startTimeIndex = 22 - 3;
    if (fields.size() <= startTimeIndex)
        return std::nullopt;
    bool ok = false;
    const quint64 startTime = fields.at(startTimeIndex).toULongLong(&ok);
    return ok ? std::optional(startTime) : std::nullopt;
}

} // namespace

std::optional<ProcessSubject> ProcessSubject::current()
{
    qDBusRegisterMetaType<ProcessSubject>();
    const std::optional<quint64> startTime = ownStartTime();
    if (!startTime)
        return std::nullopt;
    return ProcessSubject{quint32(::getpid()), *startTime};
}

QDBusArgument &operator<<(QDBusArgument &argument, const ProcessSubject &subject)
{
    // `fromValue` keeps the exact integer types, which decide the D-Bus types u and t.
    const QVariantMap details{{QStringLiteral("pid"), QVariant::fromValue(subject.pid)},
                              {QStringLiteral("start-time"), QVariant::fromValue(subject.startTime)}};
    argument.beginStructure();
    argument << unixProcessKind << details;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ProcessSubject &subject)
{
    QString kind;
    QVariantMap details;
    argument.beginStructure();
    argument >> kind >> details;
    argument.endStructure();
    // A missing key yields 0.
    subject.pid = details.value(QStringLiteral("pid")).toUInt();
    subject.startTime = details.value(QStringLiteral("start-time")).toULongLong();
    return argument;
}

} // namespace kivora
