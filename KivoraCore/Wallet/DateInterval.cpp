/*
 * Converts an interval to and from its JSON object; the duration is checked on reading only, and
 * writing puts out what the struct holds.
 */
#include "KivoraCore/Wallet/DateInterval.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

#include <cmath>

namespace kivora {

DateInterval DateInterval::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The negated comparison below also catches NaN, which compares false with everything;
    // infinity passes it and is stopped by isfinite. So 0 is accepted and -0.5 refused.
    const DateInterval interval{json.required<Date>("start"), json.required<double>("duration")};
    // An interval never ends before it starts.
    if (!(interval.duration >= 0) || !std::isfinite(interval.duration))
        throw DecodingError(json.path().key("duration"), QStringLiteral("Duration must be a finite, non-negative number of seconds."));
    return interval;
}

QJsonValue DateInterval::toJson() const
{
    return Json::ObjectWriter().set("start", start).set("duration", duration).object();
}

} // namespace kivora
