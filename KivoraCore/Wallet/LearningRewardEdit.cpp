/*
 * Turns a pending reward change into JSON and back, with both sets of settings required, so the
 * change keeps the state it started from.
 */
#include "KivoraCore/Wallet/LearningRewardEdit.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

LearningRewardEdit LearningRewardEdit::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<LearningRewardSettings>("baseline"), json.required<LearningRewardSettings>("settings")};
}

QJsonValue LearningRewardEdit::toJson() const
{
    return Json::ObjectWriter().set("baseline", baseline).set("settings", settings).object();
}

} // namespace kivora
