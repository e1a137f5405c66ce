#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>

namespace kivora {

/// One device security event of the computer's status report: {"id", "date", "message"}.
struct DeviceEvent {
    QUuid id;
    Date date;
    /// The sentence the parents are shown.
    QString message;

    /// A new event with a fresh random id.
    static DeviceEvent create(const QString &message, Date date);

    static DeviceEvent fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const DeviceEvent &) const = default;
};

} // namespace kivora
