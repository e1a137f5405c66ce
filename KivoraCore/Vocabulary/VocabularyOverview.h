#pragma once

#include "KivoraCore/Vocabulary/VocabularyProgress.h"

#include <QString>

#include <optional>

namespace kivora {

/// Where the child stands with wish tickets on one family day: tickets of vocabulary
/// already earned, what a batch would pay now, and why nothing can be paid when so.
struct VocabularyRewardOffer {
    qint64 earnedToday = 0;
    qint64 award = 0;
    std::optional<QString> rewardMessage;
};

/// The summary of one grade that the vocabulary page shows (computed, never stored).
struct VocabularyOverview {
    /// Every word the child has answered, of any grade.
    VocabularyProgressMap progress;
    /// Words of the grade that are learned (or mastered).
    qint64 learned = 0;
    /// Words of the grade answered before and due now.
    qint64 due = 0;
    /// Counted answers still needed for the next batch, 1 to 5.
    qint64 remaining = 5;
    qint64 earnedToday = 0;
    qint64 award = 0;
    std::optional<QString> rewardMessage;
    /// The grade's latest round still has an unanswered question.
    bool inProgress = false;
    /// A word of the grade is due, or a round is in progress.
    bool canStart = false;
};

} // namespace kivora
