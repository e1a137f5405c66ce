/*
 * Picks the wallet adjustment to announce and words it for the child. No state is kept, so the
 * caller must remember the dismissed id and pass it each time.
 */
#include "Kivora/Learning/ParentRewardNotice.h"

#include <algorithm>

namespace kivora::ParentRewardNotice {

std::optional<WalletEvent> latestAdjustment(const std::optional<WalletView> &view)
{
    return view ? view->latestAdjustment : std::nullopt;
}

std::optional<WalletEvent> shown(const std::optional<WalletView> &view, const QString &dismissedID)
{
    std::optional<WalletEvent> latest = latestAdjustment(view);
    // Compares ids, so a newer adjustment shows again even after an older one was dismissed.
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
    // Unsigned arithmetic wraps, so -3 becomes 3.
    return QStringLiteral("家长扣除了 %1 张心愿券").arg(magnitude);
}

} // namespace kivora::ParentRewardNotice
