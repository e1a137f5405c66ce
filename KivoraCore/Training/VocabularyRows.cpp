/*
 * Converts vocabulary rounds and attempts between their row structs and JSON, for carrying a whole
 * learning history. Reading and writing use the same keys, so a key changed on one side must
 * change on the other. The questions array takes a path of its own: it is checked only for being
 * an array and passed along as it is.
 */
#include "KivoraCore/Training/VocabularyRows.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

namespace {

QJsonArray requiredQuestionArray(const Json::ObjectReader &json)
{
    // A missing key and a wrong type give different errors. JSON null is not undefined, so it is
    // reported as a type mismatch.
    const QJsonValue member = json.object().value(QStringLiteral("questions"));
    if (member.isUndefined())
        throw DecodingError(json.path(), QStringLiteral("No value associated with key \"questions\"."));
    if (!member.isArray())
        throw DecodingError::typeMismatch(json.path().key("questions"), QStringLiteral("an array"), member);
    return member.toArray();
}

} // namespace

VocabularyRoundRow VocabularyRoundRow::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Filled by position: questions stands fifth, between cards and cardsSeen, as in the struct.
    return {json.required<QString>("id"),        json.required<qint64>("sequence"),
            json.required<qint64>("grade"),      json.required<QStringList>("cards"),
            requiredQuestionArray(json),         json.required<qint64>("cardsSeen"),
            json.required<QStringList>("hints")};
}

QJsonValue VocabularyRoundRow::toJson() const
{
    QJsonObject object = Json::ObjectWriter()
                             .set("id", id)
                             .set("sequence", sequence)
                             .set("grade", grade)
                             .set("cards", cards)
                             .set("cardsSeen", cardsSeen)
                             .set("hints", hints)
                             .object();
    // Added after the writer has finished, because the array is inserted unconverted.
    object.insert(QStringLiteral("questions"), questions);
    return object;
}

VocabularyAttemptRow VocabularyAttemptRow::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The first two values are both strings, so swapping roundID and wordID would compile and
    // silently mix up the ids.
    return {json.required<QString>("roundID"),  json.required<QString>("wordID"), json.required<Date>("date"),
            json.required<QString>("day"),      json.required<QString>("response"), json.required<bool>("correct"),
            json.optional<qint64>("stage"),     json.required<bool>("counted"),     json.required<qint64>("stars"),
            json.required<qint64>("seconds")};
}

QJsonValue VocabularyAttemptRow::toJson() const
{
    return Json::ObjectWriter()
        .set("roundID", roundID)
        .set("wordID", wordID)
        .set("date", date)
        .set("day", day)
        .set("response", response)
        .set("correct", correct)
        .setOptional("stage", stage)
        .set("counted", counted)
        .set("stars", stars)
        .set("seconds", seconds)
        .object();
}

VocabularyRows VocabularyRows::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // A child without any vocabulary work still needs both keys, each with an empty array.
    return {json.required<QList<VocabularyRoundRow>>("rounds"), json.required<QList<VocabularyAttemptRow>>("attempts")};
}

QJsonValue VocabularyRows::toJson() const
{
    return Json::ObjectWriter().set("rounds", rounds).set("attempts", attempts).object();
}

} // namespace kivora
