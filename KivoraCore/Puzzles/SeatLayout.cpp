/*
 * Holds the animal-seats levels and gives clues their meaning, both as a test and as a sentence.
 * Seats are plain numbers running through the front row and on into the back row, and row and
 * place are worked out from `columns`. `clueHolds` and `clueSentence` each switch over the clue
 * kind, so a new kind needs a branch in both, and the two must agree on what it says.
 */
#include "KivoraCore/Puzzles/SeatLayout.h"

namespace kivora {

namespace {

using K = SeatClue::Kind;

/// The levels of each difficulty in table order. Each has exactly one seating of its
/// animals that satisfies every clue.
QList<SeatLayout> makeSeatLevels(ComputerDifficulty difficulty)
{
    // An entry lists the animals, the seats per row and the clues. In the first low level, animals
    // 0 and 1 sit two seats apart, which on three seats means the two ends; animal 0 is directly
    // left of animal 2, so the seating from left to right is 0, 2, 1.
    switch (difficulty) {
    case ComputerDifficulty::low:
        return {
            {{0, 1, 2}, 3, {{K::apart, 0, 1}, {K::nextLeft, 0, 2}}},
            {{0, 1, 3}, 3, {{K::nextLeft, 1, 0}, {K::at, 0, 1}}},
            {{0, 1, 2}, 3, {{K::notAt, 2, 1}, {K::notAt, 2, 0}, {K::leftOf, 1, 0}}},
            {{0, 1, 3}, 3, {{K::nextLeft, 3, 1}, {K::at, 3, 0}}},
            {{1, 2, 3}, 3, {{K::nextLeft, 3, 1}, {K::apart, 1, 2}}},
        };
    // Four animals with four columns make a single row. In the first level animal 1 holds seat 3,
    // and animals 2 and 0 sit side by side in that order; animal 3 may not take seat 0, which
    // leaves 2, 0, 3, 1.
    case ComputerDifficulty::medium:
        return {
            {{0, 1, 2, 3}, 4, {{K::at, 1, 3}, {K::nextLeft, 2, 0}, {K::notAt, 3, 0}}},
            {{0, 1, 2, 3}, 4, {{K::nextLeft, 0, 2}, {K::leftOf, 1, 3}, {K::apart, 0, 3}}},
            {{0, 1, 2, 3}, 4, {{K::nextLeft, 0, 2}, {K::at, 3, 3}, {K::notAt, 0, 1}}},
            {{0, 1, 2, 3}, 4, {{K::nextLeft, 1, 0}, {K::apart, 2, 0}, {K::at, 3, 0}}},
            {{0, 1, 2, 3}, 4, {{K::at, 0, 2}, {K::at, 3, 0}, {K::notAt, 2, 3}}},
            {{0, 1, 2, 3}, 4, {{K::nextLeft, 2, 1}, {K::leftOf, 2, 0}, {K::apart, 1, 0}}},
            {{0, 1, 2, 3}, 4, {{K::leftOf, 3, 1}, {K::leftOf, 1, 0}, {K::at, 2, 0}}},
            {{0, 1, 2, 3}, 4, {{K::at, 3, 3}, {K::apart, 3, 0}, {K::leftOf, 0, 1}}},
            {{0, 1, 2, 3}, 4, {{K::leftOf, 1, 3}, {K::notAt, 0, 1}, {K::nextLeft, 1, 0}}},
            {{0, 1, 2, 3}, 4, {{K::apart, 0, 1}, {K::at, 1, 0}, {K::nextLeft, 2, 0}}},
        };
    case ComputerDifficulty::high:
        break;
    }
    // Six animals with three columns make two rows, seats 0 to 2 in front and 3 to 5 behind. In
    // the first level animal 2 is in front with 0 and then 4 to its left, so the front row is 4,
    // 0, 2. Animal 1 faces 2 from seat 5, and animal 3 is barred from seat 4, so the back row is
    // 3, 5, 1.
    return {
        {{0, 1, 2, 3, 4, 5}, 3, {{K::row, 2, 0}, {K::leftOf, 0, 2}, {K::opposite, 1, 2}, {K::leftOf, 4, 0}, {K::notAt, 3, 4}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::notAt, 4, 1}, {K::opposite, 5, 0}, {K::nextLeft, 2, 1}, {K::nextLeft, 4, 0}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::nextLeft, 0, 2}, {K::opposite, 3, 1}, {K::nextLeft, 5, 3}, {K::row, 0, 0}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::row, 4, 1}, {K::nextLeft, 1, 3}, {K::nextLeft, 0, 2}, {K::opposite, 3, 4}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::notAt, 5, 5}, {K::opposite, 3, 0}, {K::nextLeft, 2, 5}, {K::nextLeft, 3, 1}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::nextLeft, 4, 2}, {K::opposite, 3, 4}, {K::notAt, 5, 2}, {K::nextLeft, 1, 0}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::opposite, 3, 2}, {K::notAt, 1, 3}, {K::nextLeft, 0, 2}, {K::nextLeft, 5, 4}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::row, 0, 0}, {K::nextLeft, 3, 1}, {K::opposite, 2, 0}, {K::nextLeft, 4, 0}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::opposite, 4, 0}, {K::nextLeft, 2, 3}, {K::row, 3, 0}, {K::nextLeft, 0, 5}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::nextLeft, 4, 5}, {K::row, 1, 0}, {K::apart, 1, 4}, {K::nextLeft, 3, 2}, {K::apart, 3, 0}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::apart, 0, 5}, {K::nextLeft, 4, 0}, {K::nextLeft, 1, 3}, {K::opposite, 5, 2}, {K::row, 2, 1}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::opposite, 3, 4}, {K::leftOf, 5, 0}, {K::nextLeft, 3, 0}, {K::row, 3, 1}, {K::opposite, 5, 1}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::apart, 4, 2}, {K::apart, 5, 1}, {K::nextLeft, 3, 4}, {K::row, 1, 1}, {K::notAt, 1, 5}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::notAt, 5, 0}, {K::opposite, 5, 3}, {K::leftOf, 0, 2}, {K::apart, 1, 5}, {K::row, 5, 0}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::row, 5, 0}, {K::opposite, 2, 4}, {K::apart, 2, 0}, {K::row, 4, 1}, {K::nextLeft, 3, 4}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::apart, 1, 4}, {K::opposite, 5, 4}, {K::leftOf, 4, 3}, {K::row, 3, 0}, {K::notAt, 0, 4}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::row, 1, 1}, {K::nextLeft, 0, 1}, {K::sameRow, 5, 1}, {K::apart, 0, 5}, {K::apart, 3, 2}, {K::nextLeft, 4, 3}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::row, 2, 0}, {K::nextLeft, 1, 0}, {K::sameRow, 0, 1}, {K::nextLeft, 4, 5}, {K::opposite, 1, 3}, {K::nextLeft, 3, 4}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::notAt, 3, 4}, {K::nextLeft, 2, 3}, {K::leftOf, 3, 0}, {K::notAt, 4, 3}, {K::apart, 4, 5}, {K::row, 4, 1}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::apart, 5, 0}, {K::apart, 1, 2}, {K::row, 5, 1}, {K::sameRow, 4, 1}, {K::leftOf, 0, 5}, {K::opposite, 5, 2}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::opposite, 1, 0}, {K::apart, 2, 3}, {K::row, 3, 0}, {K::nextLeft, 4, 0}, {K::nextLeft, 3, 1}, {K::notAt, 0, 0}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::apart, 2, 3}, {K::notAt, 0, 5}, {K::nextLeft, 1, 5}, {K::leftOf, 4, 5}, {K::notAt, 1, 4}, {K::opposite, 2, 4}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::notAt, 5, 0}, {K::leftOf, 4, 5}, {K::leftOf, 0, 4}, {K::opposite, 2, 0}, {K::row, 3, 1}, {K::opposite, 1, 4}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::nextLeft, 2, 1}, {K::opposite, 3, 2}, {K::notAt, 2, 5}, {K::sameRow, 4, 1}, {K::apart, 3, 0}, {K::row, 5, 1}, {K::nextLeft, 1, 4}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::notAt, 4, 1}, {K::opposite, 5, 3}, {K::notAt, 0, 2}, {K::apart, 3, 0}, {K::sameRow, 5, 4}, {K::row, 5, 0}, {K::leftOf, 3, 1}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::opposite, 2, 3}, {K::notAt, 5, 0}, {K::opposite, 0, 5}, {K::row, 4, 1}, {K::apart, 0, 4}, {K::sameRow, 1, 2}, {K::notAt, 1, 5}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::leftOf, 5, 0}, {K::notAt, 2, 0}, {K::apart, 3, 4}, {K::notAt, 1, 3}, {K::nextLeft, 2, 5}, {K::leftOf, 4, 3}, {K::opposite, 5, 1}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::notAt, 3, 4}, {K::opposite, 4, 1}, {K::apart, 5, 4}, {K::notAt, 5, 4}, {K::row, 0, 1}, {K::nextLeft, 2, 3}, {K::nextLeft, 0, 4}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::sameRow, 0, 4}, {K::notAt, 5, 1}, {K::notAt, 2, 1}, {K::nextLeft, 2, 0}, {K::notAt, 3, 2}, {K::nextLeft, 5, 1}, {K::opposite, 2, 3}}},
        {{0, 1, 2, 3, 4, 5}, 3, {{K::sameRow, 0, 4}, {K::apart, 4, 3}, {K::nextLeft, 4, 0}, {K::row, 2, 1}, {K::sameRow, 5, 2}, {K::opposite, 2, 3}, {K::apart, 2, 5}}},
    };
}

/// The seat's row: 0 front, 1 back.
int seatRow(const SeatLayout &layout, int seat)
{
    // Integer division: with three columns, seat 2 gives row 0 and seat 3 gives row 1.
    return seat / layout.columns;
}

} // namespace

const QList<SeatLayout> &SeatLayout::levels(ComputerDifficulty difficulty)
{
    // Indexed by the numeric value of the difficulty, so low, medium and high must stay in this
    // order. The tables live until the program ends, which keeps the returned reference valid.
    static const std::array<QList<SeatLayout>, 3> tables{makeSeatLevels(ComputerDifficulty::low),
                                                         makeSeatLevels(ComputerDifficulty::medium),
                                                         makeSeatLevels(ComputerDifficulty::high)};
    return tables[size_t(difficulty)];
}

const QStringList &SeatLayout::animalNames()
{
    // The position in this list is the animal number used by the levels' clues, so reordering the
    // names would change what the clues say.
    static const QStringList names{QStringLiteral("兔子"), QStringLiteral("小熊"), QStringLiteral("狐狸"),
                                   QStringLiteral("小猫"), QStringLiteral("猫头鹰"), QStringLiteral("熊猫")};
    return names;
}

QString SeatLayout::seatLabel(int seat) const
{
    QString row;
    // Fewer columns than animals means a second row, and only then is the row named. Places count
    // from 1: with six animals and three columns, seat 4 is in the back row at 4 % 3 + 1 = 2.
    if (columns != animals.size())
        row = seat < columns ? QStringLiteral("前排") : QStringLiteral("后排");
    return row + QStringLiteral("第 %1 座").arg(seat % columns + 1);
}

bool SeatLayout::clueHolds(const QList<std::optional<int>> &seats, const SeatClue &clue) const
{
    // An empty seat holds no value and so never matches an animal number.
    const qsizetype i = seats.indexOf(clue.animal);
    // This applies to `notAt` too: an animal that has no seat yet does not satisfy a clue by its
    // absence.
    if (i < 0)
        return false;
    // These kinds read `other` as a seat or row number, so they must be settled before the code
    // below looks it up as an animal.
    switch (clue.kind) {
    case K::at:
        return i == clue.other;
    case K::notAt:
        return i != clue.other;
    case K::row:
        return seatRow(*this, int(i)) == clue.other;
    default:
        break;
    }
    const qsizetype j = seats.indexOf(clue.other);
    if (j < 0)
        return false;
    // Seat numbers run on from one row to the next, so distance alone proves nothing: with three
    // columns, seats 2 and 3 are consecutive but lie at opposite ends of different rows.
    const bool sameRow = seatRow(*this, int(i)) == seatRow(*this, int(j));
    switch (clue.kind) {
    case K::nextLeft:
        return sameRow && j == i + 1;
    case K::leftOf:
        return sameRow && i < j;
    case K::apart:
        // A difference of two leaves exactly one seat between them, on either side. Seats 2 and 4
        // of a three-column bench also differ by two, which is why the row is tested as well.
        return sameRow && std::abs(i - j) == 2;
    case K::opposite:
        // Facing seats share a place in different rows, such as 1 and 4 with three columns. On a
        // single row each seat has its own remainder, so this cannot hold there.
        return i != j && i % columns == j % columns;
    default:
        // Of the kinds, `sameRow` alone arrives here; the first switch has already returned for
        // those about a seat or row.
        return sameRow;
    }
}

QString SeatLayout::clueSentence(const SeatClue &clue) const
{
    const QString a = animalNames().value(clue.animal);
    // For `at`, `notAt` and `row` this number is not an animal and `b` goes unused. `value` yields
    // an empty string for an index outside the list, so the early lookup does no harm.
    const QString b = animalNames().value(clue.other);
    switch (clue.kind) {
    case K::at:
        return a + QStringLiteral("坐在") + seatLabel(clue.other) + QStringLiteral("。");
    case K::notAt:
        return a + QStringLiteral("不坐") + seatLabel(clue.other) + QStringLiteral("。");
    case K::row:
        return a + (clue.other == 0 ? QStringLiteral("坐在前排。") : QStringLiteral("坐在后排。"));
    case K::nextLeft:
        return a + QStringLiteral("紧挨着") + b + QStringLiteral("，坐在它左边。");
    case K::leftOf:
        // The sentence states the shared row because `clueHolds` demands it; being further left in
        // the other row does not count.
        return a + QStringLiteral("坐在") + b + QStringLiteral("左边，两只动物在同一排。");
    case K::apart:
        return a + QStringLiteral("和") + b + QStringLiteral("同排，中间隔一个座位。");
    case K::opposite:
        return a + QStringLiteral("坐在") + b + QStringLiteral("正对面。");
    case K::sameRow:
        break;
    }
    return a + QStringLiteral("和") + b + QStringLiteral("坐同一排。");
}

} // namespace kivora
