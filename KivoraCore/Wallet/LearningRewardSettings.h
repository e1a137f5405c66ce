#pragma once

#include "KivoraCore/Wallet/LearningRewards.h"

#include <QJsonValue>
#include <QString>

namespace kivora {

/// The learning part of the rules as a parent edits it on this computer.
struct LearningRewardSettings {
    /// The family's time-zone identifier.
    QString zone;
    qint64 learningCap = 0;
    qint64 typingCap = 0;
    /// Stored under "vocabularyCap" here, although the rules store the same value as "lessonCap".
    qint64 vocabularyCap = 0;
    LearningRewards awards;

    static LearningRewardSettings fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const LearningRewardSettings &) const = default;
};

} // namespace kivora
