#include "KivoraCore/Training/TrainingHistory.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"


namespace kivora {

namespace {

const QString rewardReportKey = QStringLiteral("rewardReport");

// The members this history carries without reading must still have their types.
void requireArray(const Json::ObjectReader &json, const QString &key)
{
    const QJsonValue member = json.object().value(key);
    if (member.isUndefined())
        throw DecodingError(json.path(), "No value associated with key \"" + key + "\".");
    if (!member.isArray())
        throw DecodingError::typeMismatch(json.path().key(key), QStringLiteral("an array"), member);
}

} // namespace

TrainingHistory TrainingHistory::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    json.required<bool>("tutorial");
    requireArray(json, QStringLiteral("rounds"));
    requireArray(json, QStringLiteral("completedAt"));
    TrainingHistory history{json.optional<RewardReport>(rewardReportKey), json.object()};
    history.otherMembers.remove(rewardReportKey);
    return history;
}

QJsonValue TrainingHistory::toJson() const
{
    QJsonObject object = otherMembers;
    if (rewardReport)
        object.insert(rewardReportKey, rewardReport->toJson());
    return object;
}

} // namespace kivora
