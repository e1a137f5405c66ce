#pragma once

#include "KivoraCore/Wallet/DateInterval.h"

#include <QJsonValue>

namespace kivora {

/// Free-video time of one family day.
struct FreeVideoUsage {
    /// The family day as an interval of time in the family calendar.
    DateInterval familyDay;
    /// Free-video time played in that day.
    qint64 watchedMilliseconds = 0;
    /// The day's free-video budget.
    qint64 limitMinutes = 0;

    static FreeVideoUsage fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const FreeVideoUsage &) const = default;
};

} // namespace kivora
