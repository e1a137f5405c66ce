#pragma once

#include "KivoraCore/Wallet/LearningRewardSettings.h"

#include <QJsonValue>

namespace kivora {

/// A learning-reward change made on this computer and not yet taken over by the family's rules.
struct LearningRewardEdit {
    /// The settings the change started from.
    LearningRewardSettings baseline;
    /// The changed settings.
    LearningRewardSettings settings;

    static LearningRewardEdit fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
