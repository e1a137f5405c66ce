#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QJsonValue>
#include <QString>

namespace kivora {

/// A child's weekly study report as the parents read it.
struct WeeklyReport {
    QString text;
    Date date;

    static WeeklyReport fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const WeeklyReport &) const = default;
};

} // namespace kivora
