#pragma once

#include <QString>
#include <QUuid>

namespace kivora::bench {

/// The parents' set-up of a fresh desktop's computer, in the data folder of the desktop
/// entered: a parent PIN and one child without PIN, whom the program signs in by itself at
/// its start. The child's id.
QUuid setUpSignedInComputer(const QString &parentPIN, const QString &childName);

/// The resident set of process `pid` in MiB, from /proc; 0 when it cannot be read.
double residentMiB(qint64 pid);

/// Waits `milliseconds` while this process's events are handled.
void pause(int milliseconds);

} // namespace kivora::bench
