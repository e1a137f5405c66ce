/*
 * Runs a falling-letter round as a simulation driven by the caller's clock. start drops the first
 * letter; tick turns elapsed time into round time and handles each drop and landing in order;
 * press ticks first, then removes the matching letter. Both depend on drops staying in order of
 * birth. Only the playing phase advances, and resume resets lastTick so that the pause is skipped.
 */
#include "KivoraCore/Puzzles/LetterRainRound.h"

#include "KivoraCore/Puzzles/PuzzleRandom.h"

#include <algorithm>
#include <limits>

namespace kivora {

LetterRainRound LetterRainRound::start(ComputerDifficulty difficulty, double now, Chooser chooser)
{
    LetterRainRound round;
    round.id = QUuid::createUuid();
    round.difficulty = difficulty;
    round.lastTick = now;
    round.chooseIndex = chooser ? std::move(chooser)
                                : Chooser([](int lower, int upper) { return lower + PuzzleRandom::index(upper - lower); });
    // Needs chooseIndex to be set. This letter is born at round time 0, so the next is due at one
    // interval.
    round.spawn();
    return round;
}

const QString &LetterRainRound::letters()
{
    static const QString all = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return all;
}

double LetterRainRound::spawnInterval(ComputerDifficulty difficulty)
{
    return difficulty == ComputerDifficulty::low ? 1.8 : difficulty == ComputerDifficulty::medium ? 1.3 : 0.9;
}

double LetterRainRound::fallTime(ComputerDifficulty difficulty)
{
    return difficulty == ComputerDifficulty::low ? 6.0 : difficulty == ComputerDifficulty::medium ? 5.0 : 4.0;
}

std::optional<int> LetterRainRound::targetHits(ComputerDifficulty difficulty)
{
    if (difficulty == ComputerDifficulty::low)
        return std::nullopt;
    return difficulty == ComputerDifficulty::medium ? 20 : 30;
}

bool LetterRainRound::isTargetMet() const
{
    const std::optional<int> target = targetHits(difficulty);
    // Whole numbers keep the 80 % limit exact: 20 hits in 25 attempts pass with 100 >= 100, in 26
    // they fail with 100 < 104.
    return target && hits >= *target && hits * 5 >= attempts * 4;
}

void LetterRainRound::spawn()
{
    QString candidates;
    for (QChar letter : letters()) {
        if (std::none_of(drops.begin(), drops.end(), [letter](const Drop &drop) { return drop.letter == letter; }))
            candidates.append(letter);
    }
    QList<int> lanes;
    for (int lane = 0; lane < 8; ++lane) {
        if (std::none_of(drops.begin(), drops.end(), [lane](const Drop &drop) { return drop.lane == lane; }))
            lanes.append(lane);
    }
    // Neither list may be empty. At high, a 4.0 second fall and a 0.9 second interval allow at
    // most five letters at once, well below eight lanes; changed timings must keep that.
    const QChar letter = candidates[chooseIndex(0, int(candidates.size()))];
    const int lane = lanes[chooseIndex(0, int(lanes.size()))];
    drops.append({spawned, letter, lane, gameTime});
    ++spawned;
}

void LetterRainRound::tick(double now)
{
    if (phase != Phase::playing || now <= lastTick)
        return;
    // Whole tens of hits add 0.1 each: 25 hits give 1.2, and from 60 on it stays at 1.6.
    const double speed = 1 + std::min(hits / 10, 6) / 10.0;
    const double target = gameTime + speed * (now - lastTick);
    lastTick = now;
    const double interval = spawnInterval(difficulty);
    const double fall = fallTime(difficulty);
    while (true) {
        const double nextDrop = spawned * interval;
        // All letters fall equally long, so the oldest lands first.
        const double nextLoss = drops.isEmpty() ? std::numeric_limits<double>::infinity() : drops.first().birth + fall;
        const double event = std::min(nextDrop, nextLoss);
        if (target < event) {
            gameTime = target;
            return;
        }
        // The clock moves to the event first because spawn takes the birth time from it. At low, a
        // tick from 0 to 2.0 gives the second letter birth 1.8.
        gameTime = event;
        // On a tie the landing goes first and frees its letter and lane.
        if (nextDrop < nextLoss) {
            spawn();
            continue;
        }
        drops.removeFirst();
        if (--lives == 0) {
            phase = Phase::finished;
            return;
        }
    }
}

std::optional<LetterRainRound::Drop> LetterRainRound::press(const QString &character, bool repeated, double now)
{
    // Letters that have landed by now are removed first and can no longer be hit.
    tick(now);
    if (phase != Phase::playing || repeated)
        return std::nullopt;
    // One ASCII letter, nothing else: no digits, accents, line ends or composed characters.
    if (character.size() != 1 || character[0].unicode() > 127 || !character[0].isLetter())
        return std::nullopt;
    // Counted before the search, so misses lower the accuracy.
    ++attempts;
    const QChar letter = character[0].toUpper();
    const auto hit = std::find_if(drops.begin(), drops.end(), [letter](const Drop &drop) { return drop.letter == letter; });
    if (hit == drops.end())
        return std::nullopt;
    const Drop drop = *hit;
    drops.erase(hit);
    ++hits;
    return drop;
}

void LetterRainRound::pause()
{
    if (phase == Phase::playing)
        phase = Phase::paused;
}

void LetterRainRound::resume(double now)
{
    if (phase != Phase::paused)
        return;
    phase = Phase::playing;
    lastTick = now;
}

} // namespace kivora
