/*
 * Converts a wallet command to and from JSON and tells retired actions from those still in use.
 */
#include "KivoraCore/Wallet/RewardCommand.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

bool RewardCommand::isRetired() const
{
    // An action retired later must be added here too, since nothing ties this test to the enum
    // names.
    return action == Action::retiredGradeReview || action == Action::retiredRestore
        || action == Action::retiredRejection;
}

RewardCommand RewardCommand::fromJson(const QJsonValue &value)
{
    // The values below fill the members by position, so their order must follow the declarations
    // in the struct.
    const Json::ObjectReader json(value);
    return {
        json.required<QUuid>("id"),
        json.required<Action>("action"),
        json.required<qint64>("amount"),
        json.required<QString>("reason"),
        json.optional<QUuid>("orderID"),
        json.optional<RewardCatalogEdit>("catalogEdit"),
        json.optional<PINVerifier>("newPIN"),
    };
}

QJsonValue RewardCommand::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("action", action)
        .set("amount", amount)
        .set("reason", reason)
        .setOptional("orderID", orderID)
        .setOptional("catalogEdit", catalogEdit)
        .setOptional("newPIN", newPIN)
        .object();
}

} // namespace kivora
