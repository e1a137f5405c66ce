#pragma once

#include <QString>
#include <QUuid>

namespace kivora {

/// A published or archived activity event that could not be read and was skipped, so that
/// one damaged record never holds up the others.
struct UnreadableActivityEvent {
    /// The computer the record came from.
    QUuid device;
    /// The record's name in the computer's activity zone, or the event id of an archive row.
    QString name;
    /// Why it could not be read.
    QString reason;

    /// The line shown to the parent: "有一条设备日志无法读取，已跳过（<name>：<reason>）。"
    QString line() const
    {
        return QStringLiteral("有一条设备日志无法读取，已跳过（%1：%2）。").arg(name, reason);
    }

    bool operator==(const UnreadableActivityEvent &) const = default;
};

} // namespace kivora
