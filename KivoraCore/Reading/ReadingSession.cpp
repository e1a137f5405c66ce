/*
 * Moves one section of a reading work through introduction, typing, quiz and result, and keeps the
 * active typing time and the score. `beginTyping` starts the clock, `typeLetter` or
 * `submitCommitted` advances `position` depending on the mode, and reaching the end of the text
 * opens the quiz. `finishSection` appends a score and `nextSection` resets the per-section fields.
 * Calls that don't suit the current phase leave phase and position alone, so callers needn't check
 * first. The clock runs exactly while `lastTick` is set.
 */
#include "KivoraCore/Reading/ReadingSession.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"
#include "KivoraCore/Reading/PassageComparison.h"
#include "KivoraCore/Reading/PassageWindow.h"
#include "KivoraCore/Typing/TypingKeys.h"

#include <algorithm>
#include <cmath>

namespace kivora {

namespace {

constexpr qint64 shortestPracticeLength = 30;
/// Most counted keys a minute of active time for letter typing to earn tickets.
constexpr double fastestEligibleKeysPerMinute = 400;

// Open questions are allowed here, since a session can be stored in the middle of its quiz; a
// given answer must still index an existing choice.
bool answersFit(const QList<std::optional<qint64>> &answers, const ReadingSegment &segment)
{
    if (answers.size() != segment.quiz.size())
        return false;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        if (answers.at(i) && (*answers.at(i) < 0 || *answers.at(i) >= segment.quiz.at(i).choices.size()))
            return false;
    }
    return true;
}

// Unlike `answersFit`, this takes no gaps, because a score is only written once every question has
// an answer.
bool scoredAnswersFit(const QList<qint64> &answers, const ReadingSegment &segment)
{
    if (answers.size() != segment.quiz.size())
        return false;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        if (answers.at(i) < 0 || answers.at(i) >= segment.quiz.at(i).choices.size())
            return false;
    }
    return true;
}

} // namespace

double ReadingScore::accuracy() const
{
    return attempts == 0 ? 0 : double(correct) / double(attempts);
}

double ReadingScore::speed() const
{
    // 120 correct units in 90 seconds give 120 * 60 / 90 = 80 a minute.
    return seconds > 0 ? double(correct) * 60 / seconds : 0;
}

ReadingScore ReadingScore::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    // The values are matched to the fields of `ReadingScore` by position, so this order must
    // follow the declaration. `correct` and `attempts` share a type, and swapping them would still
    // compile.
    return {json.optional<bool>("eligible"),         json.optional<Date>("date"),
            json.required<qint64>("correct"),        json.required<qint64>("attempts"),
            json.required<double>("seconds"),        json.required<QList<qint64>>("answers"),
            json.optional<QList<qint64>>("correctQuizIndices"), json.required<qint64>("rightAnswers")};
}

QJsonValue ReadingScore::toJson() const
{
    return Json::ObjectWriter()
        .setOptional("eligible", eligible)
        .setOptional("date", date)
        .set("correct", correct)
        .set("attempts", attempts)
        .set("seconds", seconds)
        .set("answers", answers)
        .setOptional("correctQuizIndices", correctQuizIndices)
        .set("rightAnswers", rightAnswers)
        .object();
}

ReadingSession ReadingSession::create(const ReadingWork &work, bool inputMethod, qint64 practiceLength)
{
    ReadingSession session;
    session.id = QUuid::createUuid();
    session.workID = work.id;
    // A requested length of 20 becomes 30 and one of 500 becomes 300.
    session.practiceLength = std::clamp(practiceLength, shortestPracticeLength, defaultPracticeLength);
    session.hasCompletionBonus = ReadingKinds::hasCompletionBonus(work.kind);
    session.inputMethod = inputMethod && work.isChinese();
    session.updatedAt = Date::now();
    return session;
}

qint64 ReadingSession::readingPoints() const
{
    if (!finishedAt)
        return 0;
    qint64 correct = 0;
    for (const ReadingScore &score : scores)
        correct += score.correct;
    // Rounding happens once over the sum of all sections: 21 and 19 correct units make 40 and earn
    // 2 points, where rounding each section would give 2 + 1 = 3.
    return ReadingPoints::points(correct);
}

// Compares the stored counters with the work as it is now, whose text or quiz may differ from when
// the session was saved. The index check must come first, because `segments.at` needs a valid
// index.
bool ReadingSession::isConsistent(const ReadingWork &work) const
{
    if (workID != work.id || segmentIndex < 0 || segmentIndex >= work.segments.size())
        return false;
    const ReadingSegment &segment = work.segments.at(segmentIndex);
    const qsizetype length = segment.typingLength(usesInputMethod());
    if (position > length || !std::isfinite(seconds) || seconds < 0)
        return false;
    // In letter mode each step forward also counts an attempt, so fewer attempts than `position`
    // can't come from real typing. Input-method attempts come from the passage comparison and
    // aren't held to this rule.
    if (!usesInputMethod() && attempts < position)
        return false;
    switch (phase) {
    case ReadingPhase::introduction:
        return position == 0;
    case ReadingPhase::typing:
        // Typing the last unit switches to the quiz at once, so a session still in the typing
        // phase must be short of the end.
        return position < length;
    case ReadingPhase::quiz:
        return position == length && answersFit(answers, segment);
    case ReadingPhase::result:
        return position == length && answersFit(answers, segment) && !scores.isEmpty()
            && scoredAnswersFit(scores.constLast().answers, segment);
    }
    return false;
}

// Counts time only up to `idleLimit` seconds after the last key. With `lastKey` 100 and `lastTick`
// 110, a call at 125 adds 15 seconds and keeps running; a next call at 140 is cut off at 130, adds
// 5 and stops the clock.
bool ReadingSession::advanceClock(double at)
{
    if (!lastTick)
        return false;
    if (!lastKey)
        return true;
    const double limit = *lastKey + idleLimit;
    seconds += std::max(std::min(at, limit) - *lastTick, 0.0);
    if (at < limit) {
        lastTick = at;
        return true;
    }
    // Clearing `lastTick` during typing is what makes `isPaused()` true, so `beginTyping` can
    // resume from here.
    lastTick.reset();
    return false;
}

void ReadingSession::beginTyping(double at)
{
    if (phase != ReadingPhase::introduction && !isPaused())
        return;
    phase = ReadingPhase::typing;
    lastTick = at;
    // Counting the start as a key gives the child the full idle limit to find the first letter.
    lastKey = at;
    updatedAt = Date::now();
}

void ReadingSession::tick(double at)
{
    // The result isn't needed: when the idle limit is reached, `advanceClock` has already stopped
    // the clock and the session reads as paused.
    advanceClock(at);
}

void ReadingSession::pause(double at)
{
    if (phase != ReadingPhase::typing || !lastTick)
        return;
    // The time must be added before `lastTick` is cleared. A second pause finds no `lastTick` and
    // returns early, so nothing is counted twice.
    if (lastKey)
        seconds += std::max(std::min(at, *lastKey + idleLimit) - *lastTick, 0.0);
    lastTick.reset();
    updatedAt = Date::now();
}

void ReadingSession::enterQuiz(const ReadingSegment &segment)
{
    phase = ReadingPhase::quiz;
    // Stops the clock so that time spent on the questions doesn't lower the typing speed.
    lastTick.reset();
    // One empty entry per question, which `answer` fills by index and `finishSection` checks for
    // gaps.
    answers = QList<std::optional<qint64>>(segment.quiz.size());
}

// Checks one character against the next unit of the typing text. A wrong character costs an
// attempt and leaves `position` where it is, so the child must type the right one to go on.
bool ReadingSession::typeLetter(const QString &character, bool isRepeat, const ReadingSegment &segment, double at)
{
    if (!lastTick)
        return false;
    // The clock has to advance before `lastKey` moves. Otherwise the idle limit would be measured
    // from the new key and a long break would count as active time. A key that arrives after the
    // limit only stops the clock and isn't counted.
    const bool running = advanceClock(at);
    if (phase != ReadingPhase::typing || !running || usesInputMethod())
        return false;
    // A held key disqualifies the section but adds no attempt and doesn't extend the idle limit.
    if (isRepeat) {
        disqualified = true;
        return false;
    }
    lastKey = at;
    ++attempts;
    updatedAt = Date::now();
    const QString target = segment.typingText();
    if (position >= target.size() || character != target.mid(position, 1))
        return false;
    ++position;
    if (position == target.size())
        enterQuiz(segment);
    return true;
}

// Keeps the clock alive while text is being composed. Attempts aren't touched, since
// `submitCommitted` counts them from the finished text.
void ReadingSession::noteKey(bool isRepeat, double at)
{
    if (!lastTick)
        return;
    if (!advanceClock(at) || phase != ReadingPhase::typing)
        return;
    lastKey = at;
    if (isRepeat)
        disqualified = true;
}

// Works in both modes and also while paused, because only the phase is checked. The mark lasts
// until `nextSection` clears it.
void ReadingSession::notePaste()
{
    if (phase == ReadingPhase::typing)
        disqualified = true;
}

// Scores one whole window of committed text. Unlike letter mode, `position` moves to the window's
// end even when characters were wrong; the mistakes are kept in `differences`.
void ReadingSession::submitCommitted(const QString &text, const ReadingSegment &segment, double at)
{
    const bool running = lastTick && advanceClock(at);
    if (phase != ReadingPhase::typing || !usesInputMethod() || !running)
        return;
    if (text.trimmed().isEmpty())
        return;
    const qsizetype sectionCharacters = TypingKeys::split(segment.text).size();
    // Bounds the work of the comparison: a section of 100 characters accepts at most 232.
    if (TypingKeys::split(text).size() > 2 * sectionCharacters + 32)
        return;
    // The windows are split anew on each call, so `practiceLength` must stay the same during a
    // section. With another size, `position` might no longer be the start of a window and the text
    // would be ignored.
    const QList<PassageWindow> windows = PassageWindow::split(segment, windowSize(), true);
    const auto window = std::find_if(windows.begin(), windows.end(),
                                     [this](const PassageWindow &candidate) { return candidate.start == position; });
    if (window == windows.end())
        return;
    const PassageComparison comparison = PassageComparison::compare(window->text, text);
    matched = matched.value_or(0) + comparison.correct;
    attempts += comparison.attempts;
    QList<qint64> wrong = differences.value_or(QList<qint64>());
    for (qsizetype difference : comparison.differences)
        wrong.append(difference + window->start);
    differences = wrong;
    extras = extras.value_or(0) + comparison.extraCharacters;
    position = window->end;
    updatedAt = Date::now();
    lastKey = at;
    if (window->end == sectionCharacters) {
        enterQuiz(segment);
        updatedAt = Date::now();
    }
}

// An answer can be replaced as long as the quiz phase lasts.
void ReadingSession::answer(qint64 choice, qint64 question, const ReadingSegment &segment)
{
    if (phase != ReadingPhase::quiz || question < 0 || question >= answers.size() || question >= segment.quiz.size())
        return;
    if (choice < 0 || choice >= segment.quiz.at(question).choices.size())
        return;
    answers[question] = choice;
    updatedAt = Date::now();
}

void ReadingSession::finishSection(const ReadingWork &work)
{
    if (workID != work.id || phase != ReadingPhase::quiz || segmentIndex < 0 || segmentIndex >= work.segments.size())
        return;
    const ReadingSegment &segment = work.segments.at(segmentIndex);
    QList<qint64> given;
    for (const std::optional<qint64> &entry : answers) {
        if (entry)
            given.append(*entry);
    }
    // Open questions were left out of `given`, so a shorter list means the quiz isn't complete and
    // nothing is scored.
    if (given.size() != segment.quiz.size())
        return;
    QList<qint64> correctIndexes;
    for (qsizetype i = 0; i < given.size(); ++i) {
        if (given.at(i) == segment.quiz.at(i).answer)
            correctIndexes.append(i);
    }
    bool eligible = false;
    // Multiplying out avoids a division by the time: 500 attempts in 75 seconds give 30000 on both
    // sides and still pass, 501 don't. The limit applies to letter typing only.
    if (!disqualified.value_or(false))
        eligible = usesInputMethod() || (seconds > 0 && seconds * fastestEligibleKeysPerMinute >= double(attempts) * 60);
    const Date now = Date::now();
    // Letter mode leaves `matched` unset, and there `position` equals the number of correct
    // letters because only correct ones advance it.
    scores.append({eligible, now, matched.value_or(position), attempts, seconds, given, correctIndexes,
                   qint64(correctIndexes.size())});
    phase = ReadingPhase::result;
    updatedAt = now;
    // Only the last section sets `finishedAt`, and without it `readingPoints()` stays 0.
    if (segmentIndex + 1 == work.segments.size())
        finishedAt = updatedAt;
}

// Clears what belongs to one section; `scores`, the mode and the practice length carry over.
// `lastKey` may stay, because `beginTyping` sets it again.
void ReadingSession::nextSection(const ReadingWork &work)
{
    if (workID != work.id || phase != ReadingPhase::result || segmentIndex + 1 >= work.segments.size())
        return;
    differences.reset();
    extras.reset();
    matched.reset();
    disqualified.reset();
    ++segmentIndex;
    phase = ReadingPhase::introduction;
    position = 0;
    attempts = 0;
    seconds = 0;
    answers.clear();
    updatedAt = Date::now();
}

// `lastTick` isn't stored, so a session saved while typing comes back paused and waits for
// `beginTyping`.
ReadingSession ReadingSession::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    ReadingSession session;
    session.id = json.required<QUuid>("id");
    session.practiceLength = json.optional<qint64>("practiceLength");
    session.workID = json.required<QString>("workID");
    session.hasCompletionBonus = json.optional<bool>("hasCompletionBonus");
    session.inputMethod = json.optional<bool>("inputMethod");
    session.differences = json.optional<QList<qint64>>("differences");
    session.extras = json.optional<qint64>("extras");
    session.disqualified = json.optional<bool>("disqualified");
    session.matched = json.optional<qint64>("matched");
    session.segmentIndex = json.required<qint64>("segmentIndex");
    session.phase = json.required<ReadingPhase>("phase");
    session.position = json.required<qint64>("position");
    session.attempts = json.required<qint64>("attempts");
    session.seconds = json.required<double>("seconds");
    session.answers = json.required<QList<std::optional<qint64>>>("answers");
    session.scores = json.required<QList<ReadingScore>>("scores");
    session.updatedAt = json.required<Date>("updatedAt");
    session.finishedAt = json.optional<Date>("finishedAt");
    session.revision = json.value<qint64>("revision", 0);
    return session;
}

QJsonValue ReadingSession::toJson() const
{
    return Json::ObjectWriter()
        .set("id", id)
        .setOptional("practiceLength", practiceLength)
        .set("workID", workID)
        .setOptional("hasCompletionBonus", hasCompletionBonus)
        .setOptional("inputMethod", inputMethod)
        .setOptional("differences", differences)
        .setOptional("extras", extras)
        .setOptional("disqualified", disqualified)
        .setOptional("matched", matched)
        .set("segmentIndex", segmentIndex)
        .set("phase", phase)
        .set("position", position)
        .set("attempts", attempts)
        .set("seconds", seconds)
        .set("answers", answers)
        .set("scores", scores)
        .set("updatedAt", updatedAt)
        .setOptional("finishedAt", finishedAt)
        .set("revision", revision)
        .object();
}

} // namespace kivora
