/*
 * Checks the learning rewards against their range and turns them into JSON and back.
 */
#include "KivoraCore/Wallet/LearningRewards.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

#include <initializer_list>

namespace kivora {

namespace {

bool isAllowedValue(qint64 tickets)
{
    // Both ends count as allowed: 0 and 100 pass, -1 and 101 do not.
    return tickets >= 0 && tickets <= LearningRewards::maximumValue;
}

} // namespace

bool LearningRewards::isValid() const
{
    for (qint64 tickets : {round, speed, segment, quiz, complete}) {
        if (!isAllowedValue(tickets))
            return false;
    }
    // An absent batch value is valid, since it stands for the default of 1.
    return !vocabularyBatch || isAllowedValue(*vocabularyBatch);
}

// Checks no range here: a stored 101 is taken as it is, and isValid then gives false.
LearningRewards LearningRewards::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {
        json.required<qint64>("round"),
        json.required<qint64>("speed"),
        json.required<qint64>("segment"),
        json.required<qint64>("quiz"),
        json.required<qint64>("complete"),
        json.optional<qint64>("vocabularyBatch"),
    };
}

QJsonValue LearningRewards::toJson() const
{
    return Json::ObjectWriter()
        .set("round", round)
        .set("speed", speed)
        .set("segment", segment)
        .set("quiz", quiz)
        .set("complete", complete)
        .setOptional("vocabularyBatch", vocabularyBatch)
        .object();
}

} // namespace kivora
