#pragma once

#include "KivoraCore/Foundation/Date.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace kivora {

/// How much of the calendar day a formatted date shows (on 2024-03-10 in Chinese).
enum class DateStyle {
    Omitted,
    Numeric,     ///< "2024/3/10"
    Abbreviated, ///< "2024年3月10日"
    Long,        ///< "2024年3月10日"
    Complete,    ///< "2024年3月10日星期日"
};

/// How much of the time of day a formatted date shows (at 16:30 in Beijing, in Chinese).
enum class TimeStyle {
    Omitted,
    Shortened, ///< "16:30"
    Standard,  ///< "16:30:00"
    Complete,  ///< "GMT+8 16:30:00"
};

/// The locale of every date the program shows: Simplified Chinese of mainland China
/// ("zh_Hans_CN", QLocale name "zh_CN"), made on first use and shared for the run.
const QLocale &chineseLocale();

/// `date` written in the Chinese locale with the Gregorian calendar in `timeZone`,
/// whatever the user's own settings, e.g. "2024年3月10日 16:30". Date and time come in the
/// locale's own order and joining. With both styles omitted the locale's default, the
/// numeric date with the shortened time, is written. A zone without an identifier the
/// calendar data knows (fixed offsets) is used with its offset at that instant; an invalid
/// zone counts as UTC.
QString chineseFormatted(Date date, DateStyle dateStyle, TimeStyle timeStyle, const QTimeZone &timeZone);

} // namespace kivora
