#pragma once

#include "Kivora/DesignSystem/SpeechSynthesizer.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

namespace kivora {

/// The own speech synthesizer of one read-aloud button (QML type `SpeechVoice`).
///
/// The synthesizer is made on first use and lives as long as this object; two buttons
/// never share one. Without a usable speech engine `available` turns false (at the latest
/// when the state is next asked for) and every call is harmless.
class SpeechVoice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool available READ isAvailable NOTIFY availableChanged)

public:
    explicit SpeechVoice(QObject *parent = nullptr);
    ~SpeechVoice() override;

    bool isAvailable() const { return m_available; }

    /// The synthesizer's own state (not the button's last copy of it). Also notices when
    /// the engine turned out to be unusable.
    Q_INVOKABLE bool isSpeaking();
    /// Starts reading `text` in the voice for `language`; returns whether it started.
    Q_INVOKABLE bool speak(const QString &text, const QString &language);
    /// Stops at once.
    Q_INVOKABLE void stop();

signals:
    void availableChanged();

private:
    SpeechSynthesizer *synthesizer();
    void refreshAvailability();

    std::unique_ptr<SpeechSynthesizer> m_synthesizer;
    bool m_available;
};

} // namespace kivora
