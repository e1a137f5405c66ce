/*
 * Supplies fake synthesizers through the SpeechSynthesizer factory and reports all they do to one
 * FakeSpeech hub. Each fake appends its utterances, stops and speaking state to the hub, which
 * emits changed() for its readers. The hub must outlive its fakes, since they hold a reference to
 * it.
 */
#include "tests/Kivora/DesignSystem/FakeSpeech.h"

#include <QVariantMap>

namespace kivora::test {

class FakeSynthesizer : public SpeechSynthesizer {
public:
    // Availability is copied here, so a later change on the hub reaches only synthesizers made
    // afterwards.
    explicit FakeSynthesizer(FakeSpeech &hub) : m_hub(hub), m_available(hub.m_available)
    {
        m_connection = QObject::connect(&hub, &FakeSpeech::finishRequested, [this] { setSpeaking(false); });
    }
    ~FakeSynthesizer() override
    {
        // The lambda was connected without a context object, so nothing else would drop it when
        // this fake goes.
        QObject::disconnect(m_connection);
        setSpeaking(false);
    }

    bool isAvailable() const override { return m_available; }
    bool isSpeaking() const override { return m_speaking; }

    void speak(const QString &text, const QString &language) override
    {
        const QString voice = m_hub.voices.contains(language) ? language : QStringLiteral("default");
        m_hub.m_spoken.append(QVariantMap{{QStringLiteral("text"), text},
                                          {QStringLiteral("language"), language},
                                          {QStringLiteral("voice"), voice}});
        setSpeaking(true);
    }

    void stopImmediately() override
    {
        ++m_hub.m_stops;
        setSpeaking(false);
    }

private:
    void setSpeaking(bool speaking)
    {
        // Counted only on a real change, so two speak() calls in a row add 1, not 2.
        if (speaking != m_speaking)
            m_hub.m_speaking += speaking ? 1 : -1;
        m_speaking = speaking;
        emit m_hub.changed();
    }

    FakeSpeech &m_hub;
    const bool m_available;
    bool m_speaking = false;
    QMetaObject::Connection m_connection;
};

FakeSpeech::FakeSpeech(bool available) : m_available(available)
{
    SpeechSynthesizer::setFactory([this] {
        ++m_made;
        emit changed();
        return std::make_unique<FakeSynthesizer>(*this);
    });
}

FakeSpeech::~FakeSpeech()
{
    SpeechSynthesizer::setFactory({});
}

void FakeSpeech::finishAll()
{
    emit finishRequested();
}

void FakeSpeech::reset()
{
    // The speaking count is left alone, as living fakes still lower it when they stop.
    m_made = 0;
    m_stops = 0;
    m_spoken.clear();
    m_available = true;
    emit changed();
}

} // namespace kivora::test
