/*
 * Formats a playback time as clock text.
 */
#include "KivoraCore/Video/VideoClock.h"

#include <cmath>

namespace kivora {

QString formatVideoClock(double seconds)
{
    // Checked before the cast, which is undefined for NaN.
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 2147483647.0)
        return QStringLiteral("—");
    const qint64 whole = qint64(seconds);
    // 3725 s gives 62 % 60 = 2, hence "1:02:05".
    const qint64 minutes = whole / 60 % 60;
    const qint64 rest = whole % 60;
    if (whole < 3600)
        return QString::asprintf("%lld:%02lld", whole / 60, rest);
    return QString::asprintf("%lld:%02lld:%02lld", whole / 3600, minutes, rest);
}

} // namespace kivora
