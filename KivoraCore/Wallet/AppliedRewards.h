#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Wallet/RewardRules.h"

#include <QJsonValue>

#include <optional>

namespace kivora {

/// The rules in force on this computer, with where they came from.
struct AppliedRewards {
    /// The family's rules as last applied.
    RewardRules rules;
    /// Revision of those rules (0 for the built-in defaults).
    qint64 revision = 0;
    /// Family generation the rules belong to (0 for a wallet that no family manages).
    qint64 generation = 0;
    std::optional<Date> appliedAt;

    static AppliedRewards fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
