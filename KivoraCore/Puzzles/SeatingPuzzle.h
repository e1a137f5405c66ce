#pragma once

#include "KivoraCore/Puzzles/SeatLayout.h"

#include <QJsonValue>
#include <QList>

#include <optional>

namespace kivora {

/// The child's seating of an animal-seats level: one entry per seat, and whether the full
/// seating was handed in for checking since the last change.
struct SeatingPuzzle {
    QList<std::optional<int>> seats;
    bool checked = false;

    /// Every seat empty, not checked.
    static SeatingPuzzle fresh(const SeatLayout &layout);

    /// Seats `animal` on `seat`: an animal coming from another seat swaps with the seat's
    /// occupant; one coming from outside the bench sends the occupant off it. Clears the
    /// check. False (nothing changes) for an animal not in `animals`, a seat off the bench
    /// or the seat the animal already holds.
    bool seat(int animal, int seat, const QList<int> &animals);
    /// One entry per animal, the level's animals seated, and every clue holding.
    bool isSolved(const SeatLayout &layout) const;

    static SeatingPuzzle fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const SeatingPuzzle &) const = default;
};

} // namespace kivora
