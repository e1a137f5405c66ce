/*
 * Converts one family day's free-video figures to and from JSON, without checking the range of the
 * two numbers.
 */
#include "KivoraCore/Wallet/FreeVideoUsage.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

FreeVideoUsage FreeVideoUsage::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The values fill the struct in declaration order; swapping the two integers would still
    // compile and exchange time with limit.
    return {
        json.required<DateInterval>("familyDay"),
        json.required<qint64>("watchedMilliseconds"),
        json.required<qint64>("limitMinutes"),
    };
}

QJsonValue FreeVideoUsage::toJson() const
{
    return Json::ObjectWriter()
        .set("familyDay", familyDay)
        .set("watchedMilliseconds", watchedMilliseconds)
        .set("limitMinutes", limitMinutes)
        .object();
}

} // namespace kivora
