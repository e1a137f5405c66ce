/*
 * Converts the full wallet report to and from JSON; filling it from the database happens in
 * WalletLedger.
 */
#include "KivoraCore/Wallet/RewardReport.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

RewardReport RewardReport::fromJson(const QJsonValue &value)
{
    // Filled by position: `catalog` and `cloudCatalog` have the same type, as do `revision` and
    // `generation`, so the compiler would not notice a swap.
    const Json::ObjectReader json(value);
    return {
        json.required<QList<WalletEvent>>("events"),
        json.required<QList<GiftOrder>>("orders"),
        json.optional<QUuid>("wish"),
        json.required<qint64>("revision"),
        json.required<qint64>("generation"),
        json.optional<Date>("appliedAt"),
        json.optional<RewardCatalog>("catalog"),
        json.optional<LearningRewardEdit>("learningEdit"),
        json.optional<ViewingPauseEdit>("viewingPause"),
        json.optional<RewardCatalog>("cloudCatalog"),
    };
}

QJsonValue RewardReport::toJson() const
{
    // The optional fields go through setOptional(), matching the optional reads above, so a report
    // without a wish or a pending edit is still complete.
    return Json::ObjectWriter()
        .set("events", events)
        .set("orders", orders)
        .setOptional("wish", wish)
        .set("revision", revision)
        .set("generation", generation)
        .setOptional("appliedAt", appliedAt)
        .setOptional("catalog", catalog)
        .setOptional("learningEdit", learningEdit)
        .setOptional("viewingPause", viewingPause)
        .setOptional("cloudCatalog", cloudCatalog)
        .object();
}

} // namespace kivora
