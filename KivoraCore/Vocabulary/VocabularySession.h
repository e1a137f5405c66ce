#pragma once

#include "KivoraCore/Vocabulary/VocabularyAttempt.h"
#include "KivoraCore/Vocabulary/VocabularyRound.h"

#include <QList>

#include <optional>

namespace kivora {

/// A round with its answers so far (never stored as such).
struct VocabularySession {
    VocabularyRound round;
    QList<VocabularyAttempt> answers;

    /// The first question, in quiz order, whose word has no answer yet.
    std::optional<VocabularyQuestion> currentQuestion() const;
    /// The answer given to `wordID` in this round, if any.
    std::optional<VocabularyAttempt> answerFor(const QString &wordID) const;

    bool operator==(const VocabularySession &) const = default;
};

/// The vocabulary part of a child's learning history: every round, then every answer.
struct VocabularyHistory {
    QList<VocabularyRound> rounds;
    QList<VocabularyAttempt> attempts;

    bool operator==(const VocabularyHistory &) const = default;

    static VocabularyHistory fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
