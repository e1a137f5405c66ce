#pragma once

#include <QString>

namespace kivora {

/// Seconds as a video clock, cut toward zero to whole seconds: "4:05" below an hour,
/// "1:00:00" from an hour on; "—" for a negative or non-finite value or 2147483647 s or more.
QString formatVideoClock(double seconds);

} // namespace kivora
