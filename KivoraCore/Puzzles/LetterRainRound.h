#pragma once

#include "KivoraCore/Wallet/ComputerDifficulty.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace kivora {

/// One round of letter rain, held in memory only: capital letters fall down eight lanes and
/// the child types them before they land; each landed letter costs one of three lives.
/// Driven by the caller's monotonic clock in seconds (the page passes the system uptime);
/// the round clock runs faster as hits grow.
struct LetterRainRound {
    enum class Phase { playing, paused, finished };

    struct Drop {
        /// The value of `spawned` when it appeared.
        int id = 0;
        QChar letter;
        /// 0 to 7.
        int lane = 0;
        /// The round time at which it appeared.
        double birth = 0;

        bool operator==(const Drop &) const = default;
    };

    /// Gives an index in [lower, upper); fixed at creation.
    using Chooser = std::function<int(int lower, int upper)>;

    QUuid id;
    ComputerDifficulty difficulty = ComputerDifficulty::low;
    Phase phase = Phase::playing;
    /// Oldest first; no two share a letter or a lane.
    QList<Drop> drops;
    int lives = 3;
    int hits = 0;
    /// Letter keys pressed while playing.
    int attempts = 0;
    /// Round seconds since the start.
    double gameTime = 0;
    /// The caller's clock at the last tick.
    double lastTick = 0;
    /// Letters dropped so far; the id of the next one.
    int spawned = 0;
    Chooser chooseIndex;

    /// A new round already showing its first letter; `chooser` defaults to a uniform choice
    /// from the system's secure random source.
    static LetterRainRound start(ComputerDifficulty difficulty, double now, Chooser chooser = {});

    /// "A" to "Z".
    static const QString &letters();
    /// Seconds between two letters: 1.8, 1.3, 0.9.
    static double spawnInterval(ComputerDifficulty difficulty);
    /// Seconds a letter falls: 6, 5, 4.
    static double fallTime(ComputerDifficulty difficulty);
    /// Hits that earn the prize: none at low, 20 at medium, 30 at high.
    static std::optional<int> targetHits(ComputerDifficulty difficulty);

    /// 0 when the drop appears, 1 when it lands.
    double progress(const Drop &drop) const { return (gameTime - drop.birth) / fallTime(difficulty); }
    double accuracy() const { return attempts == 0 ? 0 : double(hits) / attempts; }
    /// Medium and high: the target hits with at least 80 % of the letter keys hitting.
    bool isTargetMet() const;

    /// Advances the round clock to `now`, dropping and landing letters in time order.
    void tick(double now);
    /// Ticks, then counts a letter key (not a repeat, only while playing) and returns the
    /// falling letter it hits, if any.
    std::optional<Drop> press(const QString &character, bool repeated, double now);
    void pause();
    /// Resumes at `now`, so paused time never reaches the round clock.
    void resume(double now);

private:
    void spawn();
};

} // namespace kivora
