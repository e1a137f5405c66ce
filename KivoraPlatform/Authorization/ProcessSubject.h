#pragma once

#include <QMetaType>
#include <QtGlobal>

#include <optional>

class QDBusArgument;

namespace kivora {

/// polkit's "unix-process" subject: a process named by its pid and its start time, so a
/// later process that reuses the pid is not taken for this one.
struct ProcessSubject {
    quint32 pid = 0;
    /// Clock ticks since boot at which the process started (/proc/<pid>/stat, field 22).
    quint64 startTime = 0;

    /// This process; none when its start time cannot be read.
    static std::optional<ProcessSubject> current();
};

/// The D-Bus form (sa{sv}): "unix-process" with "pid" (u) and "start-time" (t).
QDBusArgument &operator<<(QDBusArgument &argument, const ProcessSubject &subject);
const QDBusArgument &operator>>(const QDBusArgument &argument, ProcessSubject &subject);

} // namespace kivora

Q_DECLARE_METATYPE(kivora::ProcessSubject)
