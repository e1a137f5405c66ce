/*
 * Turns a child's reading history into a practice length and fills a practice group up to that
 * length. `fromHistory` collects speed samples, takes their median and clamps twice that value
 * into `target`; `practiceGroup` then adds further short works to the chosen one until `target` is
 * reached. Both parts work in the typing units of one mode, so the same `inputMethod` value
 * belongs in both calls.
 */
#include "KivoraCore/Reading/ReadingPace.h"

#include <algorithm>
#include <cmath>

namespace kivora {

namespace {

struct SpeedSample {
    Date date;
    double speed = 0;
};

/// Units a minute without any history.
constexpr double defaultLetterSpeed = 30;
constexpr double defaultInputMethodSpeed = 20;
constexpr qsizetype samplesKept = 5;

// Sessions of the other mode are skipped, so the two speeds never mix. Rounds count towards letter
// typing only.
QList<SpeedSample> speedSamples(const ReadingHistory &history, bool inputMethod)
{
    QList<SpeedSample> samples;
    for (const ReadingSession &session : history.readingSessions) {
        if (session.usesInputMethod() != inputMethod)
            continue;
        for (const ReadingScore &score : session.scores) {
            if (!score.eligible.value_or(true) || score.seconds <= 0 || score.speed() <= 0)
                continue;
            samples.append({score.date.value_or(session.updatedAt), score.speed()});
        }
    }
    if (!inputMethod) {
        // Rounds and completion dates are matched by index, so the shorter list sets the limit and
        // an unmatched tail is ignored.
        const qsizetype pairs = std::min(history.rounds.size(), history.completedAt.size());
        for (qsizetype i = 0; i < pairs; ++i) {
            const double perMinute = double(history.rounds.at(i).correct) / RoundResult::minutes;
            if (history.rounds.at(i).eligible && perMinute > 0)
                samples.append({history.completedAt.at(i), perMinute});
        }
    }
    // Sorting newest first has to come before the cut, or the five kept would be the first
    // collected rather than the latest.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const SpeedSample &a, const SpeedSample &b) { return a.date > b.date; });
    return samples.mid(0, samplesKept);
}

} // namespace

ReadingPace ReadingPace::fromHistory(const ReadingHistory &history, bool inputMethod)
{
    const QList<SpeedSample> samples = speedSamples(history, inputMethod);
    double median = inputMethod ? defaultInputMethodSpeed : defaultLetterSpeed;
    if (!samples.isEmpty()) {
        QList<double> speeds;
        for (const SpeedSample &sample : samples)
            speeds.append(sample.speed);
        std::sort(speeds.begin(), speeds.end());
        // With an even count this picks the upper middle value: 20, 30, 40 and 50 give index 2, so
        // 40 and a target of 80.
        median = speeds.at(speeds.size() / 2);
    }
    return {std::clamp(qint64(std::round(2 * median)), shortest, longest)};
}

qsizetype ReadingPace::typingLength(const ReadingWork &work, bool inputMethod)
{
    return work.segments.isEmpty() ? 0 : work.segments.constFirst().typingLength(inputMethod);
}

QList<ReadingWork> ReadingPace::practiceGroup(const ReadingWork &chosen, const QList<ReadingWork> &candidates,
                                              bool inputMethod) const
{
    QList<ReadingWork> group{chosen};
    if (chosen.segments.size() != 1)
        return group;
    qsizetype total = typingLength(chosen, inputMethod);
    for (const ReadingWork &candidate : candidates) {
        if (candidate.id == chosen.id || candidate.kind != chosen.kind || candidate.segments.size() != 1)
            continue;
        if (total >= target)
            break;
        const qsizetype grown = total + typingLength(candidate, inputMethod);
        // With a target of 60 the cap is 90: from a total of 40, a work of 55 would make 95 and is
        // skipped, while a later one of 30 makes 70 and ends the search.
        if (grown > longest || grown > target + target / 2)
            continue;
        group.append(candidate);
        total = grown;
    }
    return group;
}

} // namespace kivora
