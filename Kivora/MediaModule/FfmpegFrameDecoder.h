#pragma once

#include "Kivora/MediaModule/MediaModule.h"

#include <QString>

#include <memory>

namespace kivora {

/// FFmpeg's decoder of one plain video file (VideoFrameSampler's reader): frames turned upright
/// and scaled down into 672 × 672, never enlarged; the file is read on its own, a demuxer may
/// open nothing beside it. Throws std::runtime_error with FFmpeg's message.
std::unique_ptr<VideoFrameDecoder> openFfmpegFrameDecoder(const QString &file);

} // namespace kivora
