#pragma once

#include "Kivora/DesignSystem/SpeechSynthesizer.h"

#include <QElapsedTimer>
#include <QList>
#include <QLocale>

#include <memory>
#include <optional>

class QThread;

namespace kivora {

/// The system's speech engine through QTextToSpeech (speech-dispatcher on Linux).
///
/// The engine lives on a thread of its own: connecting to speech-dispatcher blocks until
/// the service answers, and a service that hangs must not freeze the window. Calls are
/// queued to that thread; the state is read from what it last reported.
class QtSpeechSynthesizer : public SpeechSynthesizer {
public:
    /// `engine` names a QTextToSpeech engine; empty takes the default one.
    explicit QtSpeechSynthesizer(const QString &engine = {});
    ~QtSpeechSynthesizer() override;

    bool isAvailable() const override;
    bool isSpeaking() const override;
    void speak(const QString &text, const QString &language) override;
    void stopImmediately() override;
    void prepare() override;
    bool canSpeak() const override;

    /// The engine's locale for a language code such as "zh-CN" or "en_GB": the one with the
    /// same language and territory, or nothing when the engine has none.
    static std::optional<QLocale> localeFor(const QString &language, const QList<QLocale> &available);

    /// How long a text that has not started yet still counts as being read.
    static constexpr int startingGraceMs = 3000;

    struct SharedState;
    class Engine;

private:
    std::shared_ptr<SharedState> m_state;
    QThread *m_thread = nullptr;
    Engine *m_engine = nullptr;
    int m_requested = 0;
    bool m_stopped = true;
    QElapsedTimer m_sinceRequest;
};

} // namespace kivora
