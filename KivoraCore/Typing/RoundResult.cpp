/*
 * Judges a finished round and converts it to and from JSON. Accuracy and speed are derived from
 * the stored counts on demand, and the target speed comes from the lesson table.
 */
#include "KivoraCore/Typing/RoundResult.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Typing/Lesson.h"

namespace kivora {

double RoundResult::accuracy() const
{
    return attempts == 0 ? 0.0 : double(correct) / double(attempts);
}

double RoundResult::speed() const
{
    return double(correct) / minutes;
}

bool RoundResult::passed() const
{
    const QList<Lesson> &lessons = Lesson::all();
    // Only decoded data can carry another level; it names no target speed to reach.
    if (level < 1 || level > lessons.size())
        return false;
    // At level 1, with a target of 20, 60 correct of 63 attempts pass: accuracy is about 0.952 and
    // speed 60 / 3 = 20. With 64 attempts accuracy falls to 0.9375 and the round fails.
    return eligible && attempts >= 1 && accuracy() >= passingAccuracy
        && speed() >= lessons[qsizetype(level - 1)].targetSpeed;
}

RoundResult RoundResult::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QUuid>("id"), json.required<qint64>("level"), json.required<qint64>("correct"),
            json.required<qint64>("attempts"), json.required<bool>("eligible")};
}

QJsonValue RoundResult::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .set("level", level)
        .set("correct", correct)
        .set("attempts", attempts)
        .set("eligible", eligible)
        .object();
}

} // namespace kivora
