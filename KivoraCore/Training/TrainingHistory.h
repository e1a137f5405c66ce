#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Reading/ReadingSession.h"
#include "KivoraCore/Training/KnowledgePass.h"
#include "KivoraCore/Training/TypingAward.h"
#include "KivoraCore/Typing/RoundResult.h"
#include "KivoraCore/Vocabulary/VocabularySession.h"
#include "KivoraCore/Wallet/RewardReport.h"

#include <QJsonValue>
#include <QList>

#include <optional>

namespace kivora {

/// Everything one child has done in the learning modules, as one value: the unit of backup,
/// restore and hand-over between computers (TrainingStore::history and ::restore).
///
/// JSON: an object keyed by the field names. "tutorial", "rounds" and "completedAt" are
/// required; every other member is left out when absent and may be missing. Nothing is
/// filled in on decoding.
struct TrainingHistory {
    /// The wallet report, present only when the read asked for it.
    std::optional<RewardReport> rewardReport;
    /// Every vocabulary round and answer.
    std::optional<VocabularyHistory> vocabulary;
    std::optional<QList<KnowledgePass>> knowledgePasses;
    /// Awards of typing rounds and of reading sections.
    std::optional<QList<TypingAward>> awards;
    /// Newest first.
    std::optional<QList<ReadingSession>> readingSessions;
    /// Whether reading was opened by hand.
    std::optional<bool> readingOverride;
    /// Whether the keyboard tutorial has been taught.
    bool tutorial = false;
    /// Every typing round in the order it was stored.
    QList<RoundResult> rounds;
    /// The completion time of each round, index for index with `rounds`.
    QList<Date> completedAt;

    /// A history of only the three required fields.
    static TrainingHistory minimal(bool tutorial, const QList<RoundResult> &rounds, const QList<Date> &completedAt);

    static TrainingHistory fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
