/*
 * Tracks who sits where on the bench and decides whether that seating solves the level. `seat`
 * edits the entries and drops the `checked` flag, while `isSolved` judges the seats alone and does
 * not look at that flag.
 */
#include "KivoraCore/Puzzles/SeatingPuzzle.h"

#include "KivoraCore/Foundation/JsonObjectReader.h"
#include "KivoraCore/Foundation/JsonObjectWriter.h"

#include <QSet>

namespace kivora {

SeatingPuzzle SeatingPuzzle::fresh(const SeatLayout &layout)
{
    return {QList<std::optional<int>>(layout.animals.size(), std::nullopt), false};
}

bool SeatingPuzzle::seat(int animal, int seat, const QList<int> &animals)
{
    if (!animals.contains(animal) || seat < 0 || seat >= seats.size() || seats[seat] == animal)
        return false;
    const qsizetype from = seats.indexOf(animal);
    // Must precede the write below, which overwrites the occupant. With seats 0, 2, 1, putting
    // animal 1 on seat 0 gives 1, 2, 0. If the target is empty, the old seat becomes empty.
    if (from >= 0)
        seats[from] = seats[seat];
    seats[seat] = animal;
    checked = false;
    return true;
}

bool SeatingPuzzle::isSolved(const SeatLayout &layout) const
{
    if (seats.size() != layout.animals.size())
        return false;
    QSet<int> seated;
    for (const std::optional<int> &animal : seats) {
        if (animal)
            seated.insert(*animal);
    }
    // With the sizes equal and the level's animals distinct, matching sets rule out gaps and
    // duplicates.
    if (seated != QSet<int>(layout.animals.begin(), layout.animals.end()))
        return false;
    return std::all_of(layout.clues.begin(), layout.clues.end(),
                       [&](const SeatClue &clue) { return layout.clueHolds(seats, clue); });
}

SeatingPuzzle SeatingPuzzle::fromJson(const QJsonValue &value)
{
    const Json::ObjectReader json(value);
    return {json.required<QList<std::optional<int>>>("seats"), json.required<bool>("checked")};
}

QJsonValue SeatingPuzzle::toJson() const
{
    return Json::ObjectWriter().set("seats", seats).set("checked", checked).object();
}

} // namespace kivora
