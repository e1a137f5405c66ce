#pragma once

#include <QString>
#include <QtGlobal>

namespace kivora {

/// Durations written the two ways the program shows them.
namespace DurationText {

/// Hours, minutes and seconds as a clock shows them: 1800 gives "0:30:00", -90 "-0:01:30".
QString clock(qint64 seconds);

/// Hours, minutes and seconds spelt out in Chinese, units of value zero left out:
/// 5400 gives "1小时30分钟", 90 "1分钟30秒", 0 "0秒". Negative values count as 0.
QString wide(qint64 seconds);

} // namespace DurationText

} // namespace kivora
