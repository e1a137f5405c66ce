#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Reading/ReadingWork.h"

#include <QJsonValue>
#include <QStringList>

#include <optional>

namespace kivora {

struct RewardRules;
struct StudyHistory;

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

    /// The brief of the seven family days up to `now` (today and the six before it, in the
    /// family calendar of `rules`): days with learning, learning tickets, viewing and
    /// learning time, vocabulary answers, and the titles of the works of `catalogue`
    /// finished in the period. Pure; the three optional figures are always set.
    static StudyBrief build(const StudyHistory &history, const RewardRules &rules, Date now,
                            const QList<ReadingWork> &catalogue);

    static StudyBrief fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const StudyBrief &) const = default;
};

} // namespace kivora
