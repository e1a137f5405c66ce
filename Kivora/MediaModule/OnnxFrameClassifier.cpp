/*
 * Loads an ONNX network from memory and runs it on one frame at a time through OpenCV. A model
 * that does not load gives a null pointer, a run that fails throws std::runtime_error, and an
 * output of the wrong shape or value gives no score.
 */
#include "Kivora/MediaModule/OnnxFrameClassifier.h"

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

namespace kivora {

namespace {

constexpr int classifierInputSide = 224;

class OnnxFrameClassifier : public FrameClassifier {
public:
    explicit OnnxFrameClassifier(cv::dnn::Net net) : m_net(std::move(net)) {}

    // The input is stored in m_net before forward() reads it, so two threads must not score with
    // one object at the same time.
    std::optional<double> score(const QImage &frame) override
    {
        // `rgb` must outlive `pixels`, which only points into it. The row length is passed because
        // QImage pads rows to 4 bytes: 5 pixels take 16 bytes, not 15.
        const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
        // A view of the pixels: blobFromImage copies them while it scales.
        const cv::Mat pixels(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()),
                             size_t(rgb.bytesPerLine()));
        cv::Mat scores;
        try {
            m_net.setInput(cv::dnn::blobFromImage(pixels, 1.0 / 255.0,
                                                  cv::Size(classifierInputSide, classifierInputSide), cv::Scalar(),
                                                  false, false));
            scores = m_net.forward(std::string("scores"));
        } catch (const cv::Exception &error) {
            // OpenCV's own type stays inside the module.
            throw std::runtime_error(error.what());
        }
        // Exactly two floats are required, since element 1 is read below as a float.
        if (scores.total() != 2 || scores.depth() != CV_32F)
            return std::nullopt;
        const double value = scores.ptr<float>()[1];
        if (!std::isfinite(value))
            return std::nullopt;
        return value;
    }

private:
    cv::dnn::Net m_net;
};

} // namespace

std::unique_ptr<FrameClassifier> loadOnnxFrameClassifier(const QByteArray &onnx)
{
    if (onnx.isEmpty())
        return nullptr;
    cv::dnn::Net net;
    try {
        net = cv::dnn::readNetFromONNX(onnx.constData(), size_t(onnx.size()));
    } catch (const cv::Exception &) {
        return nullptr;
    }
    if (net.empty())
        return nullptr;
    return std::make_unique<OnnxFrameClassifier>(std::move(net));
}

} // namespace kivora
