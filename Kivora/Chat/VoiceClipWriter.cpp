/*
 * Passes voice clip work to the media module: the constructor obtains an encoder for the path,
 * write feeds it samples and close finishes the file. Work that may fail in the module runs inside
 * ProgramModule::call with KivoraError as its error type.
 */
#include "Kivora/Chat/VoiceClipWriter.h"

#include "Kivora/MediaModule/MediaModuleLoader.h"

#include "KivoraCore/Foundation/KivoraError.h"

namespace kivora {

namespace {

/// The media module, which encodes and reads the clips; KivoraError when it is unavailable.
const MediaModule &voiceClipMedia()
{
    const MediaModule *media = MediaModuleLoader::shared();
    if (!media)
        throw KivoraError(QStringLiteral("The media module that encodes voice clips is unavailable."));
    return *media;
}

} // namespace

VoiceClipWriter::VoiceClipWriter(const QString &path)
{
    const MediaModule &media = voiceClipMedia();
    m_encoder = ProgramModule::call<KivoraError>([&] { return media.createVoiceClip(path); });
}

// Does not call close() itself, so the owner calls it to get a finished file.
VoiceClipWriter::~VoiceClipWriter() = default;

void VoiceClipWriter::write(const QByteArray &pcm)
{
    ProgramModule::call<KivoraError>([&] { m_encoder->write(pcm); });
}

qint64 VoiceClipWriter::samples() const
{
    return m_encoder->samples();
}

void VoiceClipWriter::close()
{
    ProgramModule::call<KivoraError>([&] { m_encoder->close(); });
}

double VoiceClipWriter::durationSeconds(const QString &path)
{
    // Needs no writer, so it looks the module up itself.
    const MediaModule &media = voiceClipMedia();
    return ProgramModule::call<KivoraError>([&] { return media.audioDurationSeconds(path); });
}

} // namespace kivora
