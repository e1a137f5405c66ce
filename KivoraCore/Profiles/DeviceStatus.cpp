/*
 * Converts the status report to JSON and back under the same keys, passing the nested events and
 * video usage through the reader and writer.
 */
#include "KivoraCore/Profiles/DeviceStatus.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

DeviceStatus DeviceStatus::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The values fill the struct by position. Swapping two of the same type, such as activity and
    // macOS, would still compile.
    return {json.required<Date>("observedAt"),
            json.required<QString>("activity"),
            json.optional<bool>("administrator"),
            json.required<bool>("loginItem"),
            json.optional<bool>("libraryAvailable"),
            json.optional<FreeVideoUsage>("freeVideoUsage"),
            json.required<QString>("macOS"),
            json.required<QList<DeviceEvent>>("securityEvents")};
}

QJsonValue DeviceStatus::toJson() const
{
    // An unknown administrator state is left out, so it reads back as absent and not as false.
    return Json::ObjectWriter()
        .set("observedAt", observedAt)
        .set("activity", activity)
        .setOptional("administrator", administrator)
        .set("loginItem", loginItem)
        .setOptional("libraryAvailable", libraryAvailable)
        .setOptional("freeVideoUsage", freeVideoUsage)
        .set("macOS", macOS)
        .set("securityEvents", securityEvents)
        .object();
}

} // namespace kivora
