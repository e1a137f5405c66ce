#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace kivora {

/// One stored answer (`vocabularyAttempt`): at most one per word and round.
struct VocabularyAttempt {
    QString roundID;
    QString wordID;
    Date date;
    /// The family day of `date`, "yyyy-MM-dd".
    QString day;
    /// The submitted answer, trimmed.
    QString response;
    bool correct = false;
    /// 1: the word's first independent correct answer (learned); 2: its independent correct
    /// answer at least a day later (mastered); absent for every other answer.
    std::optional<qint64> stage;
    /// Whether the answer counted toward the next ticket batch.
    bool counted = false;
    /// Tickets granted by this answer (only a batch-completing answer has any).
    qint64 stars = 0;
    /// Seconds spent on the question, 0 to 180.
    qint64 seconds = 0;

    bool operator==(const VocabularyAttempt &) const = default;

    static VocabularyAttempt fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
