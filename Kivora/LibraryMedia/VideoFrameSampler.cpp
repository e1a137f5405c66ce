/*
 * Keeps a vault reader and a frame decoder alive together, so that frames can be asked for one
 * after another without reopening the video. The constructor opens the reader first and lends it
 * to the decoder, which pulls its bytes through the vault packet callbacks.
 */
#include "Kivora/LibraryMedia/VideoFrameSampler.h"

#include "Kivora/LibraryMedia/VaultVideoPreview.h"
#include "Kivora/MediaModule/MediaModuleLoader.h"

#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraCore/Video/VaultReader.h"

namespace kivora {

VideoFrameSampler::VideoFrameSampler(const VaultInput &input, int videoTrack)
    : m_reader(std::make_unique<VaultReader>(input.media, input.folder, input.key))
{
    const MediaModule *media = MediaModuleLoader::shared();
    if (!media)
        throw PairingFailure(QStringLiteral("无法读取视频画面。"));
    // The decoder gets a plain pointer, so m_reader must not be replaced while the decoder lives.
    m_decoder = ProgramModule::call<PairingFailure>(
        [&] { return media->openFrameDecoder(m_reader.get(), vaultPacketRead, vaultPacketSeek, videoTrack); });
}

// Defined here because the header only forward declares the two classes, and unique_ptr needs them
// complete to delete them.
VideoFrameSampler::~VideoFrameSampler() = default;

double VideoFrameSampler::duration() const
{
    return m_decoder->duration();
}

int VideoFrameSampler::videoTrack() const
{
    return m_decoder->videoTrack();
}

int VideoFrameSampler::videoTracks() const
{
    return m_decoder->videoTracks();
}

SampledFrame VideoFrameSampler::frameAt(double seconds)
{
    std::optional<SampledFrame> frame = ProgramModule::call<PairingFailure>([&] { return m_decoder->frameAt(seconds); });
    if (!frame)
        throw PairingFailure(QStringLiteral("无法读取视频画面。"));
    return std::move(*frame);
}

} // namespace kivora
