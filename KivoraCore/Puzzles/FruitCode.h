#pragma once

#include "KivoraCore/Wallet/ComputerDifficulty.h"

#include <QJsonValue>
#include <QList>

#include <optional>

namespace kivora {

/// The code-breaking puzzle: a hidden row of fruits (0 to paletteCount − 1), guessed a full
/// row at a time; each guess is answered with the fruits right in place (exact) and the
/// further fruits of the code in another place (misplaced). A value record that travels
/// inside its logic round; refused changes return false and change nothing.
struct FruitCode {
    struct Guess {
        QList<int> fruits;
        int exact = 0;
        int misplaced = 0;

        static Guess fromJson(const QJsonValue &value);
        QJsonValue toJson() const;
        bool operator==(const Guess &) const = default;
    };

    /// The hidden code; its length is the code length.
    QList<int> answer;
    int paletteCount = 0;
    /// Guesses allowed.
    int limit = 0;
    bool allowsRepeats = false;
    /// The row being filled, as long as the code; an empty slot is none.
    QList<std::optional<int>> draft;
    /// Oldest first.
    QList<Guess> history;

    /// A new code for `difficulty` (low: 3 different of 4 fruits, 9 guesses; medium: 4
    /// different of 6, 9 guesses; high: 4 of 6 with repeats, 8 guesses), drawn again while
    /// it equals `avoiding`.
    static FruitCode random(ComputerDifficulty difficulty, const std::optional<QList<int>> &avoiding = std::nullopt);
    /// Exact and misplaced fruits of `fruits` against `code`; duplicates never count twice.
    static Guess score(const QList<int> &fruits, const QList<int> &code);

    bool isWon() const { return !history.isEmpty() && history.last().exact == answer.size(); }
    bool isLost() const { return !isWon() && history.size() >= limit; }
    bool isOver() const { return isWon() || history.size() >= limit; }
    /// The code once the game is over, else none.
    std::optional<QList<int>> revealedAnswer() const;

    /// Puts `fruit` into `slot` (none empties it); without repeats a fruit already in
    /// another slot moves there from, swapping with the slot's former fruit.
    bool setFruit(std::optional<int> fruit, int slot);
    /// Scores the full draft and empties it.
    bool submitGuess();

    static FruitCode fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const FruitCode &) const = default;
};

} // namespace kivora
