#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QJsonValue>
#include <QStringList>

#include <optional>

namespace kivora {

/// A parent's summary of one period of learning. The three optional figures may be
/// missing in older data and are then left out of the JSON.
struct StudyBrief {
    Date start;
    Date end;
    qint64 activeDays = 0;
    qint64 learningStars = 0;
    /// Seconds of viewing taken from the wallet.
    qint64 watched = 0;
    qint64 learningSeconds = 0;
    std::optional<qint64> todaySeconds;
    std::optional<qint64> vocabularyLearned;
    std::optional<qint64> vocabularyReviewed;
    /// Titles of the reading works finished, in catalogue order.
    QStringList works;

    static StudyBrief fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const StudyBrief &) const = default;
};

} // namespace kivora
