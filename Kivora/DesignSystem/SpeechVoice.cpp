/*
 * Gives one button its own synthesizer, made by the first speak(). Until then `available` rests on
 * engineInstalled(), which starts no engine; afterwards speak() and isSpeaking() compare it with
 * the synthesizer's own answer.
 */
#include "Kivora/DesignSystem/SpeechVoice.h"

#include <QThread>

namespace kivora {

SpeechVoice::SpeechVoice(QObject *parent) : QObject(parent), m_available(SpeechSynthesizer::engineInstalled()) {}

SpeechVoice::~SpeechVoice() = default;

SpeechSynthesizer *SpeechVoice::synthesizer()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_synthesizer)
        m_synthesizer = SpeechSynthesizer::make();
    refreshAvailability();
    return m_synthesizer.get();
}

void SpeechVoice::refreshAvailability()
{
    if (!m_synthesizer || m_synthesizer->isAvailable() == m_available)
        return;
    m_available = m_synthesizer->isAvailable();
    emit availableChanged();
}

bool SpeechVoice::isSpeaking()
{
    // Asking for the state creates no synthesizer; before the first speak() the answer is simply
    // false.
    refreshAvailability();
    return m_synthesizer && m_synthesizer->isSpeaking();
}

bool SpeechVoice::speak(const QString &text, const QString &language)
{
    SpeechSynthesizer *voice = synthesizer();
    if (!voice->isAvailable())
        return false;
    voice->speak(text, language);
    return true;
}

void SpeechVoice::stop()
{
    // Nothing was ever spoken without a synthesizer, so none is made.
    if (m_synthesizer)
        m_synthesizer->stopImmediately();
}

} // namespace kivora
