#include "Kivora/LibraryMedia/ScreeningModel.h"

#include "Kivora/MediaModule/MediaModuleLoader.h"

#include "KivoraCore/Foundation/KivoraError.h"

#include <QFile>

// The model is an object of its own in this static library (rcc's big resources): naming its
// registration here links it into every program that screens. Q_INIT_RESOURCE declares the
// registration function, so it stays outside any namespace.
static void registerScreeningModelResource()
{
    Q_INIT_RESOURCE(screening_model);
}

namespace kivora {

namespace {

const QString modelUnavailable = QStringLiteral("视频检查模型不可用。");

} // namespace

ScreeningModel::ScreeningModel(const QByteArray &onnx)
{
    const MediaModule *media = onnx.isEmpty() ? nullptr : MediaModuleLoader::shared();
    if (!media || !(m_classifier = media->loadFrameClassifier(onnx)))
        throw PairingFailure(modelUnavailable);
}

ScreeningModel::~ScreeningModel() = default;

double ScreeningModel::score(const QImage &frame)
{
    const std::optional<double> value = ProgramModule::call<PairingFailure>([&] { return m_classifier->score(frame); });
    if (!value)
        throw PairingFailure(QStringLiteral("视频检查结果无效。"));
    return *value;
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
