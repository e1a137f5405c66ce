#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Wallet/GiftOrder.h"
#include "KivoraCore/Wallet/LearningRewardEdit.h"
#include "KivoraCore/Wallet/RewardCatalog.h"
#include "KivoraCore/Wallet/ViewingPauseEdit.h"
#include "KivoraCore/Wallet/WalletEvent.h"

#include <QJsonValue>
#include <QList>
#include <QUuid>

#include <optional>

namespace kivora {

/// The whole wallet of one child in one value, handed to the family.
struct RewardReport {
    /// The ledger in append order.
    QList<WalletEvent> events;
    QList<GiftOrder> orders;
    /// The gift the child chose as wish target.
    std::optional<QUuid> wish;
    /// Revision of the rules in force.
    qint64 revision = 0;
    /// Family generation of the rules in force.
    qint64 generation = 0;
    std::optional<Date> appliedAt;
    /// The catalogue in force on this computer.
    std::optional<RewardCatalog> catalog;
    /// The pending local learning-reward change.
    std::optional<LearningRewardEdit> learningEdit;
    std::optional<ViewingPauseEdit> viewingPause;
    /// The catalogue of the family's rules without local changes.
    std::optional<RewardCatalog> cloudCatalog;

    static RewardReport fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
