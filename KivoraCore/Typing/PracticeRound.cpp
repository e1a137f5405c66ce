/*
 * Runs a timed round as a state machine driven by clock readings from the caller. Updating,
 * pausing and typing first book the passed time through account(), which may itself finish the
 * round, and act on their own event only if it did not. The place in the sequence is not stored
 * but follows from the number of correct keys, wrapped at the sequence length.
 */
#include "KivoraCore/Typing/PracticeRound.h"

#include "KivoraCore/Typing/TypingKeys.h"
#include "KivoraPlatform/Clock/Clock.h"

#include <QRandomGenerator>

#include <algorithm>

namespace kivora {

namespace {

/// The lesson's patterns shuffled and joined; the graded lesson separates and ends its
/// words with a space so that every word, the last included, is followed by one.
QStringList shuffledSequence(const Lesson &lesson)
{
    QStringList patterns = lesson.patterns;
    std::shuffle(patterns.begin(), patterns.end(), *QRandomGenerator::system());
    const QString separator = lesson.id == Lesson::gradedLessonID ? QStringLiteral(" ") : QString();
    return TypingKeys::split(patterns.join(separator) + separator);
}

} // namespace

double PracticeRound::clockNow()
{
    return Clock::current().uptime();
}

PracticeRound::PracticeRound(const Lesson &lesson, double now)
    : m_lesson(lesson)
    , m_id(QUuid::createUuid())
    , m_sequence(shuffledSequence(lesson))
    , m_lastUpdate(now)
    , m_lastInput(now)
{
}

bool PracticeRound::account(double now)
{
    // Time counts no further than the idle deadline. With the last key at 100 and the last update
    // at 120, a reading of 140 adds 10 s, up to 130. A negative delta, as when the last update
    // already lies past the deadline, adds nothing.
    const double delta = std::min(idleDeadline(), now) - m_lastUpdate;
    if (delta >= 0)
        m_elapsed += delta;
    m_lastUpdate = now;
    if (m_elapsed >= roundSeconds) {
        m_elapsed = roundSeconds;
        m_state = State::finished;
        return false;
    }
    return true;
}

void PracticeRound::update(double now)
{
    if (m_state != State::running || !account(now))
        return;
    if (now >= idleDeadline()) {
        m_state = State::paused;
        setMessage(longPauseMessage);
    }
}

void PracticeRound::pause(double now)
{
    if (m_state != State::running || !account(now))
        return;
    m_state = State::paused;
    if (now >= idleDeadline())
        setMessage(longPauseMessage);
}

void PracticeRound::resume(double now)
{
    if (m_state != State::paused)
        return;
    // Moving the first reading keeps the pause out of the elapsed time; moving the second starts a
    // new idle period, without which the next update could pause the round again at once.
    m_lastUpdate = now;
    m_lastInput = now;
    m_state = State::running;
}

void PracticeRound::markPaste()
{
    if (m_state == State::running)
        setMessage(pasteMessage);
}

void PracticeRound::input(const QString &key, bool isRepeat, double now)
{
    if (m_state != State::running || !account(now))
        return;
    if (now >= idleDeadline()) {
        m_state = State::paused;
        setMessage(longPauseMessage);
        return;
    }
    // Returning before the last input is moved means that a held key does not put off the idle
    // pause.
    if (isRepeat) {
        setMessage(keyRepeatMessage);
        return;
    }
    m_lastInput = now;
    ++m_attempts;
    if (TypingKeys::same(key, expectedKey()))
        ++m_correct;
}

QString PracticeRound::expectedKey() const
{
    return m_sequence.isEmpty() ? QString() : m_sequence[m_correct % m_sequence.size()];
}

QStringList PracticeRound::upcoming(int count) const
{
    QStringList keys;
    for (int i = 0; i < count && !m_sequence.isEmpty(); ++i)
        keys.append(m_sequence[(m_correct + i) % m_sequence.size()]);
    return keys;
}

std::optional<RoundResult> PracticeRound::result() const
{
    if (m_state != State::finished)
        return std::nullopt;
    // 1200 attempts in three minutes are exactly 400 a minute and still qualify; 1201 do not.
    const bool withinSpeedLimit = m_attempts / RoundResult::minutes <= maximumKeysPerMinute;
    return RoundResult{m_id, m_lesson.id, m_correct, m_attempts, !m_eligibilityMessage && withinSpeedLimit};
}

} // namespace kivora
