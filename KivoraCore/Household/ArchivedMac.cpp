/*
 * Converts an archived computer to and from a JSON object, with the same key names in both
 * directions. The three identifying fields are required when reading, and the late fields may be
 * absent.
 */
#include "KivoraCore/Household/ArchivedMac.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Foundation/UuidText.h"

namespace kivora {

QString ArchivedMac::id() const
{
    // The generation tells apart two entries for the same device.
    return uuidText(device) + u'-' + QString::number(generation);
}

ArchivedMac ArchivedMac::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Values are matched to members by position. lateBalance and lateEvents have the same type, so
    // swapping them would still compile.
    return {json.required<QUuid>("device"),
            json.required<qint64>("generation"),
            json.required<Date>("cutover"),
            json.optional<qint64>("lateBalance"),
            json.optional<QList<WalletEvent>>("recentLateEvents"),
            json.optional<qint64>("lateEvents"),
            json.optional<Date>("checkedAt")};
}

QJsonValue ArchivedMac::toJson() const
{
    return Json::ObjectWriter()
        .set("device", device)
        .set("generation", generation)
        .set("cutover", cutover)
        .setOptional("lateBalance", lateBalance)
        .setOptional("recentLateEvents", recentLateEvents)
        .setOptional("lateEvents", lateEvents)
        .setOptional("checkedAt", checkedAt)
        .object();
}

} // namespace kivora
