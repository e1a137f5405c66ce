#pragma once

#include "KivoraCore/Video/VideoReview.h"
#include "KivoraCore/VideoCache/VideoCacheServices.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

namespace kivora::FrameScreening {

/// A frame is flagged when its score reaches this.
constexpr double scoreThreshold = 0.5;

/// Screens the plain video `file` with the ONNX classifier `model` (ScreeningModel), loaded for
/// this file: one frame per second (0, 1, 2, … while below the length less 1/30 s, then that
/// last time), each flagged frame widening the review's stretches. A review of `version`,
/// clear or pending. PairingFailure "视频检查模型不可用。", "无法读取视频时长。",
/// "视频检查结果无效。" or the frame reader's errors. Blocks its thread.
VideoReview screenFile(const QString &file, const QUuid &version, const QByteArray &model);

/// The video cache's screener with the classifier the program carries.
VideoCacheServices::FileScreener shippedScreener();

} // namespace kivora::FrameScreening
