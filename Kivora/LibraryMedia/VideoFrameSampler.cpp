#include "Kivora/LibraryMedia/VideoFrameSampler.h"

#include "Kivora/MediaModule/MediaModuleLoader.h"

#include "KivoraCore/Foundation/KivoraError.h"

namespace kivora {

VideoFrameSampler::VideoFrameSampler(const QString &file)
{
    const MediaModule *media = MediaModuleLoader::shared();
    if (!media)
        throw PairingFailure(QStringLiteral("无法读取视频画面。"));
    m_decoder = ProgramModule::call<PairingFailure>([&] { return media->openFrameDecoder(file); });
}

VideoFrameSampler::~VideoFrameSampler() = default;

double VideoFrameSampler::duration() const
{
    return m_decoder->duration();
}

SampledFrame VideoFrameSampler::frameAt(double seconds)
{
    std::optional<SampledFrame> frame = ProgramModule::call<PairingFailure>([&] { return m_decoder->frameAt(seconds); });
    if (!frame)
        throw PairingFailure(QStringLiteral("无法读取视频画面。"));
    return std::move(*frame);
}

} // namespace kivora
