/*
 * Builds a history from its required parts or from JSON, and writes it back under the same keys.
 */
#include "KivoraCore/Training/TrainingHistory.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

namespace kivora {

TrainingHistory TrainingHistory::minimal(bool tutorial, const QList<RoundResult> &rounds,
                                         const QList<Date> &completedAt)
{
    // The optional members stay empty, so the JSON of such a history holds just the three required
    // keys. Both lists are taken as given; the caller keeps them matched by index.
    TrainingHistory history;
    history.tutorial = tutorial;
    history.rounds = rounds;
    history.completedAt = completedAt;
    return history;
}

TrainingHistory TrainingHistory::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // Values are matched to the fields by their declared order, not by key, so a new member needs
    // the same place here as in the struct.
    return {
        json.optional<RewardReport>("rewardReport"),
        json.optional<VocabularyHistory>("vocabulary"),
        json.optional<QList<KnowledgePass>>("knowledgePasses"),
        json.optional<QList<TypingAward>>("awards"),
        json.optional<QList<ReadingSession>>("readingSessions"),
        json.optional<bool>("readingOverride"),
        json.required<bool>("tutorial"),
        json.required<QList<RoundResult>>("rounds"),
        json.required<QList<Date>>("completedAt"),
    };
}

QJsonValue TrainingHistory::toJson() const
{
    // An optional list that is present but empty is still a value, which keeps "none recorded"
    // apart from "not included".
    return Json::ObjectWriter()
        .setOptional("rewardReport", rewardReport)
        .setOptional("vocabulary", vocabulary)
        .setOptional("knowledgePasses", knowledgePasses)
        .setOptional("awards", awards)
        .setOptional("readingSessions", readingSessions)
        .setOptional("readingOverride", readingOverride)
        .set("tutorial", tutorial)
        .set("rounds", rounds)
        .set("completedAt", completedAt)
        .object();
}

} // namespace kivora
