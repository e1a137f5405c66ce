/*
 * Splits a number of seconds into hours, minutes and seconds, as a clock or in Chinese units;
 * hours are not carried into days.
 */
#include "KivoraCore/Foundation/DurationText.h"
#include <algorithm>

namespace kivora::DurationText {

QString clock(qint64 seconds)
{
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    // 3725 gives 1, 62 % 60 = 2 and 5, so "1:02:05". The sign is written separately.
    return QStringLiteral("%1%2:%3:%4")
        .arg(seconds < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 3600)
        .arg(magnitude / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

QString wide(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    const qint64 rest = seconds % 60;
    QString text;
    if (hours != 0)
        text += QStringLiteral("%1小时").arg(hours);
    if (minutes != 0)
        text += QStringLiteral("%1分钟").arg(minutes);
    // The isEmpty test makes 0 give "0秒", while 3600 stays "1小时".
    if (rest != 0 || text.isEmpty())
        text += QStringLiteral("%1秒").arg(rest);
    return text;
}

} // namespace kivora::DurationText
