/*
 * Picks the banner's text by priority: a blocking reason hides any time left, and the time is
 * written out only when viewing is open.
 */
#include "Kivora/ChildVideoLibrary/RewardTimeStatus.h"

#include "KivoraCore/Foundation/DurationText.h"

namespace kivora {

RewardTimeStatus *RewardTimeStatus::create(QQmlEngine *, QJSEngine *)
{
    return new RewardTimeStatus;
}

bool RewardTimeStatus::isOpen(qint64 seconds, const QString &reason)
{
    return reason.isEmpty() && seconds > 0;
}

QString RewardTimeStatus::line(qint64 seconds, const QString &reason)
{
    if (!reason.isEmpty())
        return reason;
    // The reason is empty here, so only 0 or negative seconds end up in this branch.
    if (!isOpen(seconds, reason))
        return QStringLiteral("还没有可用观看时长");
    return QStringLiteral("当前可看 ") + DurationText::wide(seconds);
}

} // namespace kivora
