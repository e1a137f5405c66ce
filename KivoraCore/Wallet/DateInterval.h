#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QJsonValue>

namespace kivora {

/// A span of time from `start`, `duration` seconds long; JSON {"start": date, "duration": seconds}.
struct DateInterval {
    Date start;
    double duration = 0;

    Date end() const { return start.addingSeconds(duration); }

    /// Refuses a negative or non-finite duration.
    static DateInterval fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const DateInterval &) const = default;
};

} // namespace kivora
