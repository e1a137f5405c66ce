/*
 * Turns the editable learning rules into JSON and back, with every key required when reading.
 */
#include "KivoraCore/Wallet/LearningRewardSettings.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

LearningRewardSettings LearningRewardSettings::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Values go to the members in declaration order. The three caps share a type, so swapping two
    // lines would compile and mix up the limits.
    return {
        json.required<QString>("zone"),
        json.required<qint64>("learningCap"),
        json.required<qint64>("typingCap"),
        json.required<qint64>("vocabularyCap"),
        json.required<LearningRewards>("awards"),
    };
}

QJsonValue LearningRewardSettings::toJson() const
{
    return Json::ObjectWriter()
        .set("zone", zone)
        .set("learningCap", learningCap)
        .set("typingCap", typingCap)
        .set("vocabularyCap", vocabularyCap)
        .set("awards", awards)
        .object();
}

} // namespace kivora
