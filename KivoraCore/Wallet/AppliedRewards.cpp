/*
 * Converts the applied rules to and from a JSON object, both directions using the same four keys.
 */
#include "KivoraCore/Wallet/AppliedRewards.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

AppliedRewards AppliedRewards::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // These values fill the struct by position, so they must follow its field order; swapping the
    // two qint64 reads would still compile.
    return {
        json.required<RewardRules>("rules"),
        json.required<qint64>("revision"),
        json.required<qint64>("generation"),
        json.optional<Date>("appliedAt"),
    };
}

QJsonValue AppliedRewards::toJson() const
{
    return Json::ObjectWriter()
        .set("rules", rules)
        .set("revision", revision)
        .set("generation", generation)
        .setOptional("appliedAt", appliedAt)
        .object();
}

} // namespace kivora
