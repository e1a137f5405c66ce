#pragma once

#include "media-bridge/frame_grab.h"

namespace kivora {

/// A frame of the FFmpeg frame grab whose pixels are freed on every path.
struct GrabbedFrame {
    BridgeFrame frame{0, 0, 0, nullptr};

    GrabbedFrame() = default;
    GrabbedFrame(const GrabbedFrame &) = delete;
    GrabbedFrame &operator=(const GrabbedFrame &) = delete;
    ~GrabbedFrame() { bridge_free_frame(&frame); }
};

} // namespace kivora
