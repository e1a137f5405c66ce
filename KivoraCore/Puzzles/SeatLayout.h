#pragma once

#include "KivoraCore/Wallet/ComputerDifficulty.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kivora {

/// One clue of an animal-seats level: the first number is always an animal; the second a
/// seat (`at`, `notAt`), a row (`row`: 0 front, 1 back) or another animal.
struct SeatClue {
    enum class Kind { at, notAt, row, nextLeft, leftOf, apart, opposite, sameRow };

    Kind kind = Kind::at;
    int animal = 0;
    int other = 0;

    bool operator==(const SeatClue &) const = default;
};

/// One animal-seats level: the animals (their count is the number of seats), seats per row
/// and the clues. Seat s lies in row s / columns at place s % columns from the left.
struct SeatLayout {
    QList<int> animals;
    /// Never 0; equal to the animal count for a single row.
    int columns = 1;
    QList<SeatClue> clues;

    /// The levels of a difficulty: 5 at low, 10 at medium, 30 at high. Built once.
    static const QList<SeatLayout> &levels(ComputerDifficulty difficulty);
    /// "兔子", "小熊", "狐狸", "小猫", "猫头鹰", "熊猫" by animal number.
    static const QStringList &animalNames();

    /// "第 2 座", or "前排第 2 座" / "后排第 2 座" on a bench of two rows.
    QString seatLabel(int seat) const;
    /// Whether `clue` holds for `seats`; a clue about an animal not seated fails.
    bool clueHolds(const QList<std::optional<int>> &seats, const SeatClue &clue) const;
    /// The clue as the child reads it, e.g. "兔子紧挨着狐狸，坐在它左边。".
    QString clueSentence(const SeatClue &clue) const;
};

} // namespace kivora
