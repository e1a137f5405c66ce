/*
 * Finds the position in a quiz by comparing a round's questions with the answers given, and
 * converts attempts and whole histories to and from JSON. No index of the current question is
 * kept: adding an attempt to `answers` is what moves the quiz forward.
 */
#include "KivoraCore/Vocabulary/VocabularySession.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

std::optional<VocabularyQuestion> VocabularySession::currentQuestion() const
{
    for (const VocabularyQuestion &question : round.questions) {
        // Questions and answers are matched by word id. With questions a, b, c and answers for a
        // and c, b is returned; an empty result means the round is finished or has no questions.
        if (!answerFor(question.wordID))
            return question;
    }
    return std::nullopt;
}

std::optional<VocabularyAttempt> VocabularySession::answerFor(const QString &wordID) const
{
    for (const VocabularyAttempt &attempt : answers) {
        if (attempt.wordID == wordID)
            return attempt;
    }
    return std::nullopt;
}

VocabularyAttempt VocabularyAttempt::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Filled by position, so the order must match the members of `VocabularyAttempt`. `stage` may
    // be absent.
    return {json.required<QString>("roundID"),    json.required<QString>("wordID"),
            json.required<Date>("date"),          json.required<QString>("day"),
            json.required<QString>("response"),   json.required<bool>("correct"),
            json.optional<qint64>("stage"),       json.required<bool>("counted"),
            json.required<qint64>("stars"),       json.required<qint64>("seconds")};
}

QJsonValue VocabularyAttempt::toJson() const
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

VocabularyHistory VocabularyHistory::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QList<VocabularyRound>>("rounds"), json.required<QList<VocabularyAttempt>>("attempts")};
}

QJsonValue VocabularyHistory::toJson() const
{
    return Json::ObjectWriter().set("rounds", rounds).set("attempts", attempts).object();
}

} // namespace kivora
