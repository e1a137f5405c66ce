#pragma once

#include "Kivora/MediaModule/MediaModule.h"

#include <QByteArray>

#include <memory>

namespace kivora {

/// The ONNX model `onnx` run by OpenCV's DNN module, each frame stretched whole to its input
/// "pixels" (RGB, 1 × 3 × 224 × 224, values 0..1) and scored by its output "scores"; null when
/// OpenCV cannot load it.
std::unique_ptr<FrameClassifier> loadOnnxFrameClassifier(const QByteArray &onnx);

} // namespace kivora
