#pragma once

#include "KivoraCore/Wallet/WalletView.h"
#include "KivoraCore/Wallet/WalletEvent.h"

#include <QString>

#include <optional>

namespace kivora {

/// The one-time notice of a parent's reward or deduction on the today page: only the latest
/// adjustment of the wallet is ever offered, until the child puts it away.
namespace ParentRewardNotice {

/// The latest adjustment event of the wallet; nothing without a view or an adjustment.
std::optional<WalletEvent> latestAdjustment(const std::optional<WalletView> &view);
/// The adjustment to show: the latest one, unless its id is `dismissedID`.
std::optional<WalletEvent> shown(const std::optional<WalletView> &view, const QString &dismissedID);
/// "家长奖励了你 5 张心愿券" for a reward; "家长扣除了 3 张心愿券" for 0 or a deduction.
QString amountText(qint64 stars);

} // namespace ParentRewardNotice

} // namespace kivora
