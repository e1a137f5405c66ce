#pragma once

#include <QJsonValue>

#include <optional>

namespace kivora {

/// Tickets per learning achievement. A default-made value holds the default learning values.
struct LearningRewards {
    /// Highest value of each learning reward that the rules accept.
    static constexpr qint64 maximumValue = 100;
    static constexpr qint64 defaultVocabularyBatch = 1;

    /// A qualifying typing practice attempt.
    qint64 round = 3;
    /// Extra when that attempt reached its lesson's speed target.
    qint64 speed = 2;
    /// A typed reading-passage segment.
    qint64 segment = 2;
    /// A comprehension question.
    qint64 quiz = 1;
    /// A whole passage finished.
    qint64 complete = 2;
    /// A vocabulary batch of five valid correct answers; absent stands for 1.
    std::optional<qint64> vocabularyBatch;

    qint64 effectiveVocabularyBatch() const { return vocabularyBatch.value_or(defaultVocabularyBatch); }
    void setEffectiveVocabularyBatch(qint64 tickets) { vocabularyBatch = tickets; }

    /// Whether every value lies within 0 to `maximumValue`.
    bool isValid() const;

    static LearningRewards fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const LearningRewards &) const = default;
};

} // namespace kivora
