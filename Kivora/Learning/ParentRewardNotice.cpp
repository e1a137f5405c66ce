#include "Kivora/Learning/ParentRewardNotice.h"

#include <algorithm>

namespace kivora::ParentRewardNotice {

std::optional<WalletEvent> latestAdjustment(const std::optional<RewardReport> &report)
{
    if (!report)
        return std::nullopt;
    const auto latest = std::find_if(report->events.crbegin(), report->events.crend(), [](const WalletEvent &event) {
        return event.kind == WalletEvent::Kind::adjustment;
    });
    if (latest == report->events.crend())
        return std::nullopt;
    return *latest;
}

std::optional<WalletEvent> shown(const std::optional<RewardReport> &report, const QString &dismissedID)
{
    std::optional<WalletEvent> latest = latestAdjustment(report);
    if (latest && latest->id == dismissedID)
        return std::nullopt;
    return latest;
}

QString amountText(qint64 stars)
{
    if (stars >= 1)
        return QStringLiteral("家长奖励了你 %1 张心愿券").arg(stars);
    // The magnitude as an unsigned number, so the most negative amount prints too.
    const quint64 magnitude = quint64(0) - quint64(stars);
    return QStringLiteral("家长扣除了 %1 张心愿券").arg(magnitude);
}

} // namespace kivora::ParentRewardNotice
