#pragma once

#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Video/VaultMedia.h"
#include "KivoraCore/Video/VideoCache.h"
#include "KivoraCore/Video/VideoReview.h"
#include "KivoraCore/VideoCache/VideoCacheServices.h"

#include <QByteArray>
#include <QUuid>

#include <optional>

namespace kivora::FrameScreening {

/// A frame is flagged when its score reaches this.
constexpr double scoreThreshold = 0.5;

/// Screens the vault video `copy` with the ONNX classifier `model` (ScreeningModel), loaded for
/// this copy, reading its frames straight from the vault file: each video track (at most four),
/// FFmpeg's best one first, at one frame per second (0, 1, 2, … while below the track's length
/// less 1/30 s, then that last time), a sample that would show the frame sampled before skipped
/// to the next frame, a picture alike to the one before given its score; each flagged frame
/// widens the review's stretches. A review of `version`,
/// clear (its track FFmpeg's best) or pending (its track the first flagged one), with that
/// track. Stops with OperationCancelled before the next frame once `stop` is set.
/// PairingFailure "视频检查模型不可用。", "无法读取视频时长。", "视频检查结果无效。",
/// "视频的画面轨道过多。" or the frame reader's errors. Blocks its thread.
VideoReview screenFile(const VaultInput &copy, const QUuid &version, const QByteArray &model,
                       const std::optional<CancellationToken> &stop = std::nullopt);

/// The video track that the review of the cached copy `copy` judged, to be the one it plays:
/// its own, or for a review written before reviews named one, FFmpeg's best track, the one those
/// screenings read. Throws as VideoFrameSampler.
int judgedVideoTrack(const CachedPlayback &copy);

/// The video cache's screener with the classifier the program carries.
VideoCacheServices::FileScreener shippedScreener();

} // namespace kivora::FrameScreening
