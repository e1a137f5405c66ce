#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Wallet/GiftOrder.h"
#include "KivoraCore/Wallet/RewardCatalog.h"
#include "KivoraCore/Wallet/WalletEvent.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace kivora {

/// A summary of one child's wallet carried in the household record for the parents' side.
/// This program only decodes, keeps and re-encodes it.
struct RewardOverview {
    qint64 balance = 0;
    qint64 seconds = 0;
    /// Seconds watched on `day`.
    qint64 watched = 0;
    /// Tickets earned on `day`.
    qint64 earned = 0;
    /// The family day the figures belong to.
    QString day;
    QList<WalletEvent> entries;
    QList<GiftOrder> orders;
    qint64 revision = 0;
    qint64 generation = 0;
    std::optional<Date> appliedAt;
    std::optional<RewardCatalog> catalog;
    std::optional<qint64> redeemedSeconds;
    /// Seconds still watchable on `day`.
    std::optional<qint64> watchableSeconds;
    /// The latest catalogue event.
    std::optional<WalletEvent> lastCatalogUpdate;
    /// When the summary was taken.
    Date observedAt;

    static RewardOverview fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
