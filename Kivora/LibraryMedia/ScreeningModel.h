#pragma once

#include <QByteArray>
#include <QImage>

#include <memory>

namespace kivora {

class FrameClassifier;

/// The image classifier that scores video frames for the cache's screening, run by OpenCV's DNN
/// module (through the media module). An ONNX model with the input "pixels" (RGB, 1 × 3 × 224 × 224, values 0..1) and the
/// output "scores": two numbers, the second of which is the frame's score. One thread.
class ScreeningModel {
public:
    /// Loads the ONNX model `onnx`; PairingFailure "视频检查模型不可用。" when it is empty, no
    /// model OpenCV can load, or the media module is unavailable.
    explicit ScreeningModel(const QByteArray &onnx);
    ~ScreeningModel();
    ScreeningModel(const ScreeningModel &) = delete;
    ScreeningModel &operator=(const ScreeningModel &) = delete;

    /// The score of `frame`, stretched whole to the model's input. PairingFailure
    /// "视频检查结果无效。" unless the model gives exactly two numbers with a finite second;
    /// with OpenCV's message when running it fails.
    double score(const QImage &frame);

    /// The model the program carries; empty when it carries none.
    static QByteArray shipped();

private:
    std::unique_ptr<FrameClassifier> m_classifier;
};

} // namespace kivora
