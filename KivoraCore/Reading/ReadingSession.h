#pragma once

#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Foundation/JsonCoding.h"
#include "KivoraCore/Reading/ReadingWork.h"

#include <QJsonValue>
#include <QList>
#include <QUuid>

#include <optional>

namespace kivora {

/// The phase of the current section of a reading session.
enum class ReadingPhase { introduction, typing, quiz, result };

constexpr auto jsonRawValues(ReadingPhase)
{
    using P = ReadingPhase;
    return Json::rawValues<P>({{P::introduction, "introduction"}, {P::typing, "typing"}, {P::quiz, "quiz"},
                               {P::result, "result"}});
}

/// The score of one finished section.
struct ReadingScore {
    /// Whether the section may earn tickets; absent in old data (no tickets then).
    std::optional<bool> eligible;
    /// When the section was finished.
    std::optional<Date> date;
    /// Correctly typed units.
    qint64 correct = 0;
    qint64 attempts = 0;
    /// Active typing seconds.
    double seconds = 0;
    /// The chosen choice of each question, in question order.
    QList<qint64> answers;
    /// Questions answered correctly, ascending from 0.
    std::optional<QList<qint64>> correctQuizIndices;
    qint64 rightAnswers = 0;

    /// `correct` ÷ `attempts`; 0 without attempts.
    double accuracy() const;
    /// Typing units a minute; 0 without active time.
    double speed() const;

    static ReadingScore fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
    bool operator==(const ReadingScore &) const = default;
};

/// One child's practice of one reading work, section by section: where the child is, how
/// the typing went, the answers and a score per finished section. A plain value: the
/// reading model changes a copy and stores it.
///
/// Typing units are characters of the text in input-method mode or for a section without
/// pinyin, else letters of the section's typing text. Clock readings (`lastTick`,
/// `lastKey`) are monotonic seconds, kept only in memory.
struct ReadingSession {
    /// Most seconds after the last counted key that still count as active time.
    static constexpr double idleLimit = 30;
    /// The practice length when a stored session has none.
    static constexpr qint64 defaultPracticeLength = 300;

    QUuid id;
    /// Window size in typing units, 30 to 300; absent reads as 300.
    std::optional<qint64> practiceLength;
    QString workID;
    std::optional<bool> hasCompletionBonus;
    /// True for input-method mode; absent is letter mode.
    std::optional<bool> inputMethod;
    /// Input-method mode: the positions typed wrongly in the section, window by window.
    std::optional<QList<qint64>> differences;
    std::optional<qint64> extras;
    /// Set once the child pasted or held a key down during the section's typing.
    std::optional<bool> disqualified;
    /// Input-method mode: correctly typed characters of the section.
    std::optional<qint64> matched;
    qint64 segmentIndex = 0;
    ReadingPhase phase = ReadingPhase::introduction;
    qint64 position = 0;
    qint64 attempts = 0;
    double seconds = 0;
    /// During quiz and result: the chosen choice of each question, or none.
    QList<std::optional<qint64>> answers;
    QList<ReadingScore> scores;
    Date updatedAt;
    std::optional<Date> finishedAt;
    /// Counts the stored versions of the session; a save never replaces a later version by
    /// an earlier one, whatever the wall clock says. Absent in old data, read as 0.
    qint64 revision = 0;
    /// Clock reading up to which active time was counted; absent while the clock is stopped.
    std::optional<double> lastTick;
    /// Clock reading of the last counted key.
    std::optional<double> lastKey;

    /// A new session of `work` in section 0: the practice length clamped to 30…300, the
    /// completion bonus of the work's kind, input-method mode only for a Chinese work.
    static ReadingSession create(const ReadingWork &work, bool inputMethod, qint64 practiceLength);

    bool usesInputMethod() const { return inputMethod.value_or(false); }
    qint64 windowSize() const { return practiceLength.value_or(defaultPracticeLength); }
    /// Typing with a stopped clock.
    bool isPaused() const { return phase == ReadingPhase::typing && !lastTick; }
    /// 0 until finished; then the reading points of all correctly typed units.
    qint64 readingPoints() const;
    /// Whether the stored session still fits `work`, so it may be resumed.
    bool isConsistent(const ReadingWork &work) const;

    /// Starts typing from the introduction, or restarts a stopped clock while typing.
    void beginTyping(double at);
    /// The periodic clock step while typing.
    void tick(double at);
    /// Stops a running clock, counting at most the idle limit after the last key.
    void pause(double at);

    /// Letter mode: one typed character. True when it was the next letter.
    bool typeLetter(const QString &character, bool isRepeat, const ReadingSegment &segment, double at);

    /// Input-method mode: any key reaching the editor.
    void noteKey(bool isRepeat, double at);
    /// A paste was tried: the section being typed forfeits its tickets.
    void notePaste();
    /// Input-method mode: the text committed since the current window began.
    void submitCommitted(const QString &text, const ReadingSegment &segment, double at);

    /// Chooses `choice` for question `question` of the current section during the quiz.
    void answer(qint64 choice, qint64 question, const ReadingSegment &segment);
    /// Scores the current section once every question is answered.
    void finishSection(const ReadingWork &work);
    /// Moves from a scored section to the next one.
    void nextSection(const ReadingWork &work);

    static ReadingSession fromJson(const QJsonValue &value);
    /// Every stored field; `lastTick` and `lastKey` never.
    QJsonValue toJson() const;
    bool operator==(const ReadingSession &) const = default;

private:
    /// Adds the active time up to `at`; stops the clock at the idle limit. True when the
    /// clock runs afterwards.
    bool advanceClock(double at);
    void enterQuiz(const ReadingSegment &segment);
};

} // namespace kivora
