#pragma once

#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Video/VaultMedia.h"
#include "KivoraCore/Video/VideoReview.h"
#include "KivoraCore/VideoCache/VideoCacheServices.h"

#include <QByteArray>
#include <QUuid>

#include <optional>

namespace kivora::FrameScreening {

/// A frame is flagged when its score reaches this.
constexpr double scoreThreshold = 0.5;

/// Screens the vault video `copy` with the ONNX classifier `model` (ScreeningModel), loaded for
/// this copy, reading its frames straight from the vault file: one frame per second (0, 1, 2,
/// … while below the length less 1/30 s, then that last time), each flagged frame widening the
/// review's stretches. A review of `version`, clear or pending. Stops with OperationCancelled
/// before the next frame once `stop` is set. PairingFailure "视频检查模型不可用。",
/// "无法读取视频时长。", "视频检查结果无效。" or the frame reader's errors. Blocks its thread.
VideoReview screenFile(const VaultInput &copy, const QUuid &version, const QByteArray &model,
                       const std::optional<CancellationToken> &stop = std::nullopt);

/// The video cache's screener with the classifier the program carries.
VideoCacheServices::FileScreener shippedScreener();

} // namespace kivora::FrameScreening
