#pragma once

#include "Kivora/MediaModule/media-bridge/frame_grab.h"

#include <QImage>

namespace kivora {

/// A frame of the C bridge, its pixels freed on every path.
struct BridgeFrameHolder {
    BridgeFrame frame{0, 0, 0, 0, nullptr};

    BridgeFrameHolder() = default;
    BridgeFrameHolder(const BridgeFrameHolder &) = delete;
    BridgeFrameHolder &operator=(const BridgeFrameHolder &) = delete;
    ~BridgeFrameHolder() { bridge_free_frame(&frame); }

    /// A copy of the pixels without the padding of their lines; a null image when there are none.
    QImage image() const
    {
        if (!frame.pixels)
            return {};
        return QImage(frame.pixels, frame.width, frame.height, qsizetype(frame.stride), QImage::Format_RGB888).copy();
    }
};

} // namespace kivora
