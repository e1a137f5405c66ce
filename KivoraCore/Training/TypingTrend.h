#pragma once

#include "KivoraCore/Reading/ReadingHistory.h"
#include "KivoraCore/Training/TypingDay.h"

#include <QList>
#include <QTimeZone>

namespace kivora::TypingTrend {

/// Active seconds of one typing round.
inline constexpr double roundSeconds = 180;
/// Most days the trend keeps: the most recent days with practice.
inline constexpr qsizetype daysKept = 30;

/// Correct keystrokes, keystrokes and practice time per day of `calendar`, from every typing
/// round (180 s each, eligible or not) and every reading section score (dated by the score,
/// or its session's last update); oldest day first, days without practice left out.
QList<TypingDay> days(const ReadingHistory &history, const QTimeZone &calendar);

} // namespace kivora::TypingTrend
