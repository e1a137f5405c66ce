/*
 * Offers the core library's clock formatting to QML through a singleton that holds no state of its
 * own.
 */
#include "Kivora/ChildVideoLibrary/VideoClockFormat.h"

#include "KivoraCore/Video/VideoClock.h"

namespace kivora {

VideoClockFormat *VideoClockFormat::create(QQmlEngine *, QJSEngine *)
{
    return new VideoClockFormat;
}

QString VideoClockFormat::format(double seconds) const
{
    return formatVideoClock(seconds);
}

} // namespace kivora
