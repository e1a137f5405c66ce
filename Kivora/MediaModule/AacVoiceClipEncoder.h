#pragma once

#include "Kivora/MediaModule/MediaModule.h"

#include <QString>

#include <memory>

namespace kivora {

/// Creates the voice clip at `path` (MPEG-4 audio with AAC, mono, at the chat's rate and bit
/// rate, from signed 16-bit samples) and writes its header; throws std::runtime_error with the
/// failed step and FFmpeg's message.
std::unique_ptr<VoiceClipEncoder> createAacVoiceClip(const QString &path);

/// The duration of the audio file at `path` in seconds, as its container states it (0 when it
/// holds no audio); throws when FFmpeg cannot open or read it.
double audioFileDurationSeconds(const QString &path);

} // namespace kivora
