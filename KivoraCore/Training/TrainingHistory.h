#pragma once

#include "KivoraCore/Wallet/RewardReport.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace kivora {

/// A child's complete learning history as the household passes it from computer to
/// computer: the wallet report is read, everything else travels exactly as it came.
///
/// Decoding requires "tutorial" (a boolean), "rounds" and "completedAt" (arrays) and a
/// well-formed "rewardReport" when one is present.
struct TrainingHistory {
    std::optional<RewardReport> rewardReport;
    /// Every member but "rewardReport", unchanged.
    QJsonObject otherMembers;

    static TrainingHistory fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
