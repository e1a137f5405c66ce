#pragma once

#include "Kivora/MediaModule/SampledFrame.h"

#include "KivoraCore/Video/VaultMedia.h"

#include <memory>

namespace kivora {

class VaultReader;
class VideoFrameDecoder;

/// Reads still frames of a vault video in ascending time through FFmpeg, which reads the vault
/// file as it goes, one chunk opened at a time, so no plain copy is ever written: for each time
/// the frame on screen then (the first frame for a time before it), turned upright and scaled
/// down into 672 × 672 (never enlarged). Decodes straight on, as frames one second apart are
/// rarely further apart than the video's key frames. The video is read on its own: a demuxer
/// may open nothing beside it. One thread; blocks it.
class VideoFrameSampler {
public:
    /// Opens the vault video `input`: the reader's error when its vault file cannot be opened,
    /// PairingFailure with FFmpeg's message when it holds no decodable video track,
    /// "无法读取视频画面。" when the media module is unavailable.
    explicit VideoFrameSampler(const VaultInput &input);
    ~VideoFrameSampler();
    VideoFrameSampler(const VideoFrameSampler &) = delete;
    VideoFrameSampler &operator=(const VideoFrameSampler &) = delete;

    /// The length in seconds as the video states it: 0 or NaN when it states none.
    double duration() const;
    /// The frame for `seconds`, which is no earlier than the time asked for before; past the end,
    /// the video's last frame. PairingFailure "无法读取视频画面。" when the video has no frame,
    /// or with FFmpeg's message when reading fails.
    SampledFrame frameAt(double seconds);

private:
    // The decoder reads through the reader, so it is declared after it and goes first.
    std::unique_ptr<VaultReader> m_reader;
    std::unique_ptr<VideoFrameDecoder> m_decoder;
};

} // namespace kivora
