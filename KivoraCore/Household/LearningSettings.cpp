/*
 * Builds a child's learning settings, works out their defaults and moves them to and from JSON,
 * folding stored grades 7 to 9 into 6 on the way in.
 */
#include "KivoraCore/Household/LearningSettings.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

LearningSettings LearningSettings::make(qint64 grade, std::optional<bool> inputMethod)
{
    return {grade, std::nullopt, inputMethod};
}

QString LearningSettings::gradeTitle(qint64 grade)
{
    return QString::number(grade) + QStringLiteral(" 年级");
}

bool LearningSettings::inputMethodEnabled() const
{
    return inputMethod.value_or(grade >= 3);
}

LearningSettings LearningSettings::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    qint64 grade = json.required<qint64>("grade");
    // Earlier versions offered grades up to 9.
    if (grade >= 7 && grade <= 9)
        grade = 6;
    // The values go in by declaration order, readingUnlocked before inputMethod; both are optional
    // booleans, so swapping them would still compile and exchange the parent's choices.
    return {grade, json.optional<bool>("readingUnlocked"), json.optional<bool>("inputMethod")};
}

QJsonValue LearningSettings::toJson() const
{
    return Json::ObjectWriter()
        .set("grade", grade)
        .setOptional("readingUnlocked", readingUnlocked)
        .setOptional("inputMethod", inputMethod)
        .object();
}

} // namespace kivora
