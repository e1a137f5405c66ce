#pragma once

#include "KivoraCore/Reading/ReadingHistory.h"
#include "KivoraCore/Reading/ReadingWork.h"

#include <QList>

namespace kivora {

/// The practice length that suits the child: twice the median of the five newest typing
/// speeds of the mode, 30 to 300 typing units.
struct ReadingPace {
    static constexpr qint64 shortest = 30;
    static constexpr qint64 longest = 300;

    qint64 target = 60;

    static ReadingPace fromHistory(const ReadingHistory &history, bool inputMethod);

    /// The chosen work, then (when it has exactly one section) further one-section works of
    /// its kind in candidate order while the total stays within 300 units and one and a half
    /// times the target, until the total reaches the target.
    QList<ReadingWork> practiceGroup(const ReadingWork &chosen, const QList<ReadingWork> &candidates,
                                     bool inputMethod) const;

    /// The length of the work's first section in typing units.
    static qsizetype typingLength(const ReadingWork &work, bool inputMethod);
};

} // namespace kivora
