#pragma once

#include <QSet>
#include <QString>

namespace kivora::TimeZoneNames {

/// The IANA time-zone names the system's time-zone database holds: every zone and link
/// ("Asia/Shanghai", "PRC", "Etc/UTC", "UTC", "Etc/GMT-8"), read once from "tzdata.zi" in
/// $TZDIR or /usr/share/zoneinfo. Without that file, the ids Qt lists minus the "UTC+08:00"
/// style offsets Qt makes up itself. Thread-safe.
const QSet<QString> &all();

/// Whether `id` is one of `all()`, exactly (case and spelling). POSIX rules ("CST-8") and
/// offset names ("UTC+08:00"), which QTimeZone also accepts, are not time-zone names.
bool isKnown(const QString &id);

} // namespace kivora::TimeZoneNames
