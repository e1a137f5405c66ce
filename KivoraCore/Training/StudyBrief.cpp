/*
 * Converts a brief to and from a JSON object, using the same keys in both directions so that a
 * written brief can be read back.
 */
#include "KivoraCore/Training/StudyBrief.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

StudyBrief StudyBrief::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The values fill the struct by position, in the order its fields are declared. Neighbouring
    // figures share a type, so swapping two of them would still compile and put each under the
    // wrong name.
    return {json.required<Date>("start"),
            json.required<Date>("end"),
            json.required<qint64>("activeDays"),
            json.required<qint64>("learningStars"),
            json.required<qint64>("watched"),
            json.required<qint64>("learningSeconds"),
            json.optional<qint64>("todaySeconds"),
            json.optional<qint64>("vocabularyLearned"),
            json.optional<qint64>("vocabularyReviewed"),
            json.required<QList<QString>>("works")};
}

QJsonValue StudyBrief::toJson() const
{
    // An optional figure of 0 is still a value, distinct from one that is absent.
    return Json::ObjectWriter()
        .set("start", start)
        .set("end", end)
        .set("activeDays", activeDays)
        .set("learningStars", learningStars)
        .set("watched", watched)
        .set("learningSeconds", learningSeconds)
        .setOptional("todaySeconds", todaySeconds)
        .setOptional("vocabularyLearned", vocabularyLearned)
        .setOptional("vocabularyReviewed", vocabularyReviewed)
        .set("works", QList<QString>(works))
        .object();
}

} // namespace kivora
