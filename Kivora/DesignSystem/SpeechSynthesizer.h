#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace kivora {

/// A text-to-speech voice as the read-aloud button needs it.
///
/// The button asks for the state instead of being told: `isSpeaking()` is true from
/// `speak()` until the text has been read out or stopped.
class SpeechSynthesizer {
public:
    using Factory = std::function<std::unique_ptr<SpeechSynthesizer>()>;

    virtual ~SpeechSynthesizer() = default;

    /// False when the machine has no speech engine, it failed to start or it has no voice;
    /// every other operation is then harmless and does nothing.
    virtual bool isAvailable() const = 0;
    virtual bool isSpeaking() const = 0;
    /// Reads `text` with the voice for `language` ("zh-CN", "en-US"...), or with the
    /// default voice when there is none for it. Rate, pitch and volume stay at the defaults.
    virtual void speak(const QString &text, const QString &language) = 0;
    /// Stops at once, not at the end of a word.
    virtual void stopImmediately() = 0;
    /// Starts the engine now, reading nothing, so that `canSpeak()` soon knows whether a text
    /// would be heard. Does nothing where there is nothing to start.
    virtual void prepare() {}
    /// Whether a text given now would be heard: the engine has started and has a voice.
    /// False while that is not known yet, so nobody relies on a voice that may be silent.
    virtual bool canSpeak() const { return isAvailable(); }

    /// A new synthesizer: the system's speech engine unless a test installed a factory.
    static std::unique_ptr<SpeechSynthesizer> make();
    /// Replaces how `make()` builds synthesizers; an empty factory restores the system's.
    static void setFactory(Factory factory);
    /// Whether any speech engine is installed (or a test factory), without starting one.
    static bool engineInstalled();
};

} // namespace kivora
