#pragma once

#include "Kivora/MediaModule/MediaModule.h"

#include <memory>

namespace kivora {

/// FFmpeg's decoder of the video track `videoTrack` (FFmpeg's best for 0) of the file that
/// `read` and `seek` give over `reader` (VideoFrameSampler's reader): frames turned upright and
/// scaled down into 672 × 672, never enlarged; the input is read on its own, a demuxer may open
/// nothing beside it. Throws std::runtime_error with FFmpeg's message.
std::unique_ptr<VideoFrameDecoder> openFfmpegFrameDecoder(void *reader, PacketRead read, PacketSeek seek,
                                                          int videoTrack);

} // namespace kivora
