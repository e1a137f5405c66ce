#pragma once

#include <QImage>

namespace kivora {

/// One picture of a video and the time it is shown, in seconds from the start.
struct SampledFrame {
    QImage image;
    double time = 0;
};

} // namespace kivora
