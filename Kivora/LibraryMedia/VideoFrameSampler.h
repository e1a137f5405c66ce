#pragma once

#include "Kivora/MediaModule/SampledFrame.h"

#include "KivoraCore/Video/VaultMedia.h"

#include <memory>

namespace kivora {

class VaultReader;
class VideoFrameDecoder;

/// Reads still frames of one video track of a vault video in ascending time through FFmpeg, which reads the vault
/// file as it goes, one chunk opened at a time, so no plain copy is ever written: for each time
/// the frame on screen then (the first frame for a time before it), turned upright and scaled
/// down into 672 × 672 (never enlarged). Decodes straight on, as frames one second apart are
/// rarely further apart than the video's key frames. The video is read on its own: a demuxer
/// may open nothing beside it. One thread; blocks it.
class VideoFrameSampler {
public:
    /// Opens the video track `videoTrack` of the vault video `input`, numbered as the player
    /// numbers them (libmpv's "vid", from 1), or FFmpeg's best track for 0: the reader's error
    /// when its vault file cannot be opened, PairingFailure with FFmpeg's message when it holds
    /// no such decodable track, "无法读取视频画面。" when the media module is unavailable.
    explicit VideoFrameSampler(const VaultInput &input, int videoTrack = 0);
    ~VideoFrameSampler();
    VideoFrameSampler(const VideoFrameSampler &) = delete;
    VideoFrameSampler &operator=(const VideoFrameSampler &) = delete;

    /// The length in seconds of the track as the video states it: 0 or NaN when it states none.
    double duration() const;
    /// The number of the track read, as the player numbers it.
    int videoTrack() const;
    /// How many video tracks the video holds.
    int videoTracks() const;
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
