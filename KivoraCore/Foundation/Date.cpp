/*
 * Reads the clock and converts to and from QDateTime, by way of Unix seconds.
 */
#include "KivoraCore/Foundation/Date.h"

#include "KivoraPlatform/Clock/Clock.h"

#include <cmath>

namespace kivora {

Date Date::now()
{
    return fromUnixSeconds(Clock::current().wallTime());
}

Date Date::fromDateTime(const QDateTime &dateTime)
{
    return fromUnixSeconds(static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime Date::toDateTime() const
{
    // Truncating an inexact binary fraction could lose a millisecond, hence the rounding.
    return QDateTime::fromMSecsSinceEpoch(std::llround(unixSeconds() * 1000.0), Qt::UTC);
}

} // namespace kivora
