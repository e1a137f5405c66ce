/*
 * Turns a count of failed tries into a waiting time, keeps the end of that wait as an instant, and
 * refuses tries made before it. recordFailure updates the count and then the instant, checkLockout
 * reads only the instant, and the JSON pair carries both.
 */
#include "KivoraCore/ParentAccess/PINAttempts.h"

#include "KivoraCore/Foundation/ChineseDateFormat.h"
#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/KivoraError.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivora {

double PINAttempts::lockoutSeconds(qint64 failures)
{
    if (failures <= freeFailures)
        return 0;
    // Capping before subtracting keeps the exponent within 0 to 20: failure 3 gives 0 and 300 s,
    // failure 5 gives 2 and 1200 s, failure 23 or later gives 20.
    const qint64 doublings = std::min(failures, longestLockoutFailure) - (freeFailures + 1);
    return std::ldexp(firstLockoutSeconds, int(doublings));
}

void PINAttempts::recordFailure(Date now)
{
    // Saturate rather than wrap: a stored count near the limit must keep the longest wait.
    if (failures < std::numeric_limits<qint64>::max())
        ++failures;
    // The wait is measured from this failure, not from the end of an earlier wait.
    if (failures > freeFailures)
        until = now.addingSeconds(lockoutSeconds(failures));
}

void PINAttempts::checkLockout(Date now) const
{
    if (!isLockedOut(now))
        return;
    const QString when = chineseFormatted(until, DateStyle::Abbreviated, TimeStyle::Standard,
                                          QTimeZone::systemTimeZone());
    throw PairingFailure(QStringLiteral("尝试次数过多，请在 ") + when + QStringLiteral(" 后重试。"));
}

PINAttempts PINAttempts::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<qint64>("failures"), json.required<Date>("until")};
}

QJsonValue PINAttempts::toJson() const
{
    return Json::ObjectWriter().set("failures", failures).set("until", until).object();
}

} // namespace kivora
