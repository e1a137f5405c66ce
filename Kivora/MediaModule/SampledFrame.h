#pragma once

#include <QImage>

#include <limits>

namespace kivora {

/// One picture of a video and the time it is shown, in seconds from the start.
struct SampledFrame {
    QImage image;
    double time = 0;
    /// The decoded frame's place in its track, from 0: two samples of the same number show the
    /// same picture.
    qint64 sequence = 0;
    /// When the track's next frame is shown; infinity when this is its last.
    double nextFrameTime = std::numeric_limits<double>::infinity();
};

} // namespace kivora
