#pragma once

#include "KivoraCore/Typing/Lesson.h"
#include "KivoraCore/Typing/RoundResult.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace kivora {

/// One timed typing round of a lesson: 180 s of active typing over a shuffled key sequence.
///
/// Time is a reading of the monotonic uptime clock in seconds (`PracticeRound::clockNow()`,
/// i.e. `Clock::current().uptime()`), so changing the computer's date and time neither adds
/// nor removes typing time. Every operation takes the reading as `now`; left out, the clock
/// is read at the call. Of a stretch without keys only the first 30 s count as active time,
/// and a stretch of 30 s or more pauses the round. The owner's ticker calls `update()` a few
/// times a second; nothing inside the round runs by itself.
///
/// Operations that arrive in the wrong state are ignored; none fails. The reason a round
/// will not count is kept in `eligibilityMessage()`, which is only ever set, never cleared
/// (a later reason replaces an earlier one).
class PracticeRound {
public:
    enum class State { running, paused, finished };

    /// Active typing time of a round.
    static constexpr double roundSeconds = 180.0;
    /// Seconds without a counted key after which the round pauses and stops counting time.
    static constexpr double idleLimit = 30.0;
    /// Most counted keystrokes a minute an eligible round may average.
    static constexpr double maximumKeysPerMinute = 400.0;

    /// A gap of 30 s or more without a counted key.
    static inline const QString longPauseMessage = QStringLiteral("停顿超过 30 秒");
    /// A key the keyboard repeated by itself because it was held.
    static inline const QString keyRepeatMessage = QStringLiteral("检测到长按连发");
    /// Text pasted into the practice field.
    static inline const QString pasteMessage = QStringLiteral("检测到粘贴");

    /// The round's clock: the current uptime (monotonic, injectable in tests).
    static double clockNow();

    /// Starts a round of `lesson` (already adapted to the child's grade) at `now`: a new
    /// random id, and the lesson's patterns in a uniformly shuffled order joined into the
    /// key sequence (the graded lesson puts a space after every word, the last included).
    explicit PracticeRound(const Lesson &lesson, double now = clockNow());

    State state() const { return m_state; }
    /// Seconds of active typing counted so far, 0 to 180.
    double elapsed() const { return m_elapsed; }
    /// Counted keystrokes that matched the expected key.
    int correct() const { return m_correct; }
    /// All counted keystrokes.
    int attempts() const { return m_attempts; }
    /// Why the round will not count; none while it still counts.
    const std::optional<QString> &eligibilityMessage() const { return m_eligibilityMessage; }
    const Lesson &lesson() const { return m_lesson; }
    const QUuid &id() const { return m_id; }
    /// The keys to type, one character each. Every lesson of the table gives at least one
    /// key; a lesson without any characters would give none, and then no key is expected.
    const QStringList &sequence() const { return m_sequence; }
    /// Clock reading up to which `elapsed()` has been counted.
    double lastUpdate() const { return m_lastUpdate; }
    /// Clock reading of the last counted key, of the start or of the last resume.
    double lastInput() const { return m_lastInput; }

    /// The ticker: counts active time up to `now`; finishes the round at 180 s, or pauses it
    /// (with the long-pause reason) once 30 s have passed without a key.
    void update(double now = clockNow());
    /// Counts active time up to `now`, then pauses a running round. The long-pause reason
    /// is set only when 30 s or more have passed since the last key.
    void pause(double now = clockNow());
    /// Restarts a paused round at `now`; the time it was paused does not count.
    void resume(double now = clockNow());
    /// Records a paste while the round runs; the round keeps running but will not count.
    void markPaste();
    /// One keystroke (one character). An automatically repeated key is not counted and
    /// marks the round; a key 30 s or more after the last one pauses the round uncounted;
    /// a key that completes the 180 s finishes the round uncounted. A wrong key is counted
    /// as an attempt and the expected key stays the same.
    void input(const QString &key, bool isRepeat, double now = clockNow());

    /// The key to type now.
    QString expectedKey() const;
    /// The next `count` keys, the first being `expectedKey()`; the sequence starts over
    /// after its last key.
    QStringList upcoming(int count) const;
    /// The result of a finished round; none before.
    std::optional<RoundResult> result() const;

private:
    /// Counts active time up to `now`; returns false when that finished the round.
    bool account(double now);
    double idleDeadline() const { return m_lastInput + idleLimit; }
    void setMessage(const QString &message) { m_eligibilityMessage = message; }

    State m_state = State::running;
    double m_elapsed = 0;
    int m_correct = 0;
    int m_attempts = 0;
    std::optional<QString> m_eligibilityMessage;
    Lesson m_lesson;
    QUuid m_id;
    QStringList m_sequence;
    double m_lastUpdate = 0;
    double m_lastInput = 0;
};

} // namespace kivora
