/*
 * Keeps, for each of two access flags, its last new value and a count of its changes, and converts
 * both to and from JSON. recordChange hands each flag to recordFlag separately, so one flag's
 * revision does not move with the other's.
 */
#include "KivoraCore/Household/LearningAccessEdit.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

namespace {

void recordFlag(std::optional<LearningAccessEdit::Choice> &choice, std::optional<bool> from, std::optional<bool> to)
{
    if (from == to)
        return;
    const qint64 revision = choice ? choice->revision : 0;
    // Absent to true on an empty choice gives {true, 1}; true back to absent then gives {absent,
    // 2}, so the choice itself stays and its count goes on.
    choice = LearningAccessEdit::Choice{to, revision + 1};
}

} // namespace

LearningAccessEdit::Choice LearningAccessEdit::Choice::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // A missing `value` is a choice that was set back, but `revision` is required.
    return {json.optional<bool>("value"), json.required<qint64>("revision")};
}

QJsonValue LearningAccessEdit::Choice::toJson() const
{
    return Json::ObjectWriter().setOptional("value", value).set("revision", revision).object();
}

void LearningAccessEdit::recordChange(const Flags &from, const Flags &to)
{
    recordFlag(reading, from.reading, to.reading);
    recordFlag(inputMethod, from.inputMethod, to.inputMethod);
}

LearningAccessEdit LearningAccessEdit::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.optional<Choice>("reading"), json.optional<Choice>("inputMethod")};
}

QJsonValue LearningAccessEdit::toJson() const
{
    return Json::ObjectWriter().setOptional("reading", reading).setOptional("inputMethod", inputMethod).object();
}

} // namespace kivora
