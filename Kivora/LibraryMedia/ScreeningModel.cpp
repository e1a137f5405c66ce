#include "ScreeningModel.h"

#include "KivoraCore/Foundation/KivoraError.h"

#include <QFile>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <cmath>
#include <string>

// The model is an object of its own in this static library (rcc's big resources): naming its
// registration here links it into every program that screens. Q_INIT_RESOURCE declares the
// registration function, so it stays outside any namespace.
static void registerScreeningModelResource()
{
    Q_INIT_RESOURCE(screening_model);
}

namespace kivora {

namespace {

constexpr int modelInputSide = 224;
const QString modelUnavailable = QStringLiteral("视频检查模型不可用。");

} // namespace

struct ScreeningModel::Network {
    cv::dnn::Net net;
};

ScreeningModel::ScreeningModel(const QByteArray &onnx)
    : m_network(std::make_unique<Network>())
{
    if (onnx.isEmpty())
        throw PairingFailure(modelUnavailable);
    try {
        m_network->net = cv::dnn::readNetFromONNX(onnx.constData(), size_t(onnx.size()));
    } catch (const cv::Exception &) {
        throw PairingFailure(modelUnavailable);
    }
    if (m_network->net.empty())
        throw PairingFailure(modelUnavailable);
}

ScreeningModel::~ScreeningModel() = default;

double ScreeningModel::score(const QImage &frame)
{
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
    // A view of the pixels: blobFromImage copies them while it scales.
    const cv::Mat pixels(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()),
                         size_t(rgb.bytesPerLine()));
    m_network->net.setInput(cv::dnn::blobFromImage(pixels, 1.0 / 255.0, cv::Size(modelInputSide, modelInputSide),
                                                   cv::Scalar(), false, false));
    const cv::Mat scores = m_network->net.forward(std::string("scores"));
    if (scores.total() != 2 || scores.depth() != CV_32F)
        throw PairingFailure(QStringLiteral("视频检查结果无效。"));
    const double value = scores.ptr<float>()[1];
    if (!std::isfinite(value))
        throw PairingFailure(QStringLiteral("视频检查结果无效。"));
    return value;
}

QByteArray ScreeningModel::shipped()
{
    static const bool registered = (registerScreeningModelResource(), true);
    Q_UNUSED(registered);
    QFile file(QStringLiteral(":/kivora/Screening/frame-screening.onnx"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace kivora
