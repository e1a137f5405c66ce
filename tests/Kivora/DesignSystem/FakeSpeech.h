#pragma once

#include "Kivora/DesignSystem/SpeechSynthesizer.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

namespace kivora::test {

/// Stands in for the speech engine: records what each synthesizer is asked to read and
/// keeps "reading" until `finishAll()` or a stop. Languages in `voices` have a voice of
/// their own; others are read with the voice "default".
class FakeSpeech : public QObject {
    Q_OBJECT
    Q_PROPERTY(int synthesizersMade READ synthesizersMade NOTIFY changed)
    Q_PROPERTY(int speakingCount READ speakingCount NOTIFY changed)
    Q_PROPERTY(QVariantList spoken READ spoken NOTIFY changed)
    Q_PROPERTY(int stops READ stops NOTIFY changed)
    Q_PROPERTY(bool available MEMBER m_available NOTIFY changed)

public:
    /// Makes every SpeechSynthesizer::make() return a fake of this hub until destroyed; the
    /// fakes are usable (have a voice) when `available`.
    explicit FakeSpeech(bool available = true);
    ~FakeSpeech() override;

    int synthesizersMade() const { return m_made; }
    int speakingCount() const { return m_speaking; }
    /// One map per utterance: text, language, voice.
    QVariantList spoken() const { return m_spoken; }
    int stops() const { return m_stops; }

    /// Every synthesizer reaches the end of its text.
    Q_INVOKABLE void finishAll();
    Q_INVOKABLE void reset();

    QStringList voices = {QStringLiteral("zh-CN"), QStringLiteral("en-US")};

signals:
    void changed();
    void finishRequested();

private:
    friend class FakeSynthesizer;

    int m_made = 0;
    int m_speaking = 0;
    int m_stops = 0;
    bool m_available = true;
    QVariantList m_spoken;
};

} // namespace kivora::test
