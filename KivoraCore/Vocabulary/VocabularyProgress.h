#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QHash>
#include <QString>

#include <optional>

namespace kivora {

/// What a word's answers say about it (derived, never stored). A word never answered has
/// no entry and counts as the default one.
struct VocabularyProgress {
    /// When its stage-1 answer was given; absent while the word is not learned.
    std::optional<Date> learned;
    /// Whether it has a stage-2 answer.
    bool mastered = false;
    /// The latest family day it was answered on; empty when never.
    QString lastDay;
    /// Whether its latest answer was not a correct answer with a stage.
    bool needsPractice = false;

    /// Folds one answer row, taken in insertion order, into this entry.
    void fold(Date date, const QString &day, bool correct, std::optional<qint64> stage);
    /// Due on family day `day` at `now`: not mastered, not answered on `day` or later, and
    /// not learned less than a day (86,400 s) before `now`.
    bool isDue(const QString &day, Date now) const;

    bool operator==(const VocabularyProgress &) const = default;
};

using VocabularyProgressMap = QHash<QString, VocabularyProgress>;

} // namespace kivora
