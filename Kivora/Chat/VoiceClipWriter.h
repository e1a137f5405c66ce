#pragma once

#include "Kivora/MediaModule/MediaModule.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace kivora {

/// Writes a voice clip in the media module's VoiceClipFormat (MPEG-4 audio with AAC, mono)
/// from signed 16-bit samples as the microphone delivers them. FFmpeg encodes and muxes.
///
/// Not thread-safe; one clip per writer. Failures are thrown as KivoraError with FFmpeg's
/// own text (the media module's absence, too).
class VoiceClipWriter {
public:
    static constexpr int sampleRate = VoiceClipFormat::sampleRate;
    static constexpr int channels = VoiceClipFormat::channels;
    static constexpr int bitRate = VoiceClipFormat::bitRate;

    /// Creates the file at `path` and writes its header.
    explicit VoiceClipWriter(const QString &path);
    ~VoiceClipWriter();
    VoiceClipWriter(const VoiceClipWriter &) = delete;
    VoiceClipWriter &operator=(const VoiceClipWriter &) = delete;

    /// Encodes interleaved signed 16-bit little-endian samples (a trailing odd byte waits
    /// for the next call).
    void write(const QByteArray &pcm);
    /// Samples received so far.
    qint64 samples() const;
    /// Flushes the encoder and writes the trailer; the file is complete afterwards. Once only.
    void close();

    /// The duration of an audio file in seconds, as its container states it (0 when it
    /// holds no audio). Throws when FFmpeg cannot open or read it.
    static double durationSeconds(const QString &path);

private:
    std::unique_ptr<VoiceClipEncoder> m_encoder;
};

} // namespace kivora
