/*
 * Answers the board's questions about seats, animals and sizes from the current round, and turns
 * taps and drops into moves. Nothing derived is cached: each getter reads the round again, and
 * each size query builds a fresh SeatGardenGeometry. A move leaves through the signal, and its
 * effect shows here once setRound brings a changed round.
 */
#include "Kivora/LogicGames/AnimalSeatsBoardModel.h"

#include "KivoraCore/Puzzles/SeatingPuzzle.h"

#include <QRegularExpression>

#include <algorithm>

namespace kivora {

// The parameter hides the member of the same name, so the body uses this->columns, which is at
// least 1 and can be divided by. For 6 animals in 3 columns at 600 × 450: 2 rows, top inset 63,
// row height (450 − 63 − 9) / 2 = 189, side inset 21, seat width 558 / 3 = 186.
SeatGardenGeometry::SeatGardenGeometry(int animals, int columns, double width, double height)
    : columns(std::max(columns, 1))
{
    rows = std::max(animals / this->columns, 1);
    topInset = (rows == 1 ? 0.22 : 0.14) * height;
    rowHeight = (height - topInset - 9) / rows;
    sideInset = 0.035 * width;
    seatWidth = (width - 2 * sideInset) / this->columns;
}

// Seats are numbered row by row from 0: seat 4 of 3 columns is in column 1 of row 1, in the
// example above at x 207, y 252.
QRectF SeatGardenGeometry::seatRect(int seat) const
{
    return QRectF(sideInset + seatWidth * (seat % columns), topInset + rowHeight * (seat / columns), seatWidth,
                  rowHeight);
}

// The narrower of the two limits wins: with the sizes above, min(96.72, 0.43 × 168) = 72.24.
double SeatGardenGeometry::stoolHeight() const
{
    const double g = rowHeight - 21;
    return std::min(0.52 * seatWidth, 0.43 * g);
}

// The portrait gives up 0.77 of the stool's height, so it overlaps the stool's remaining part:
// min(174.84, 168 − 55.62) is about 112.4.
double SeatGardenGeometry::portraitHeight() const
{
    const double g = rowHeight - 21;
    return std::min(0.94 * seatWidth, g - 0.77 * stoolHeight());
}

AnimalSeatsBoardModel::AnimalSeatsBoardModel(QObject *parent) : QObject(parent) {}

void AnimalSeatsBoardModel::setRound(const LogicRoundValue &round)
{
    if (round == m_round)
        return;
    m_round = round;
    emit roundChanged();
    // The current animal depends on who is seated, so it can change with the round even when the
    // selection does not.
    emit selectionChanged();
}

QList<std::optional<int>> AnimalSeatsBoardModel::seats() const
{
    const SeatingPuzzle *puzzle = m_round.puzzle<SeatingPuzzle>();
    return puzzle ? puzzle->seats : QList<std::optional<int>>();
}

QList<int> AnimalSeatsBoardModel::animals() const
{
    return layout() ? layout()->animals : QList<int>();
}

int AnimalSeatsBoardModel::columns() const
{
    return layout() ? std::max(layout()->columns, 1) : 1;
}

int AnimalSeatsBoardModel::rows() const
{
    return std::max(int(animals().size()) / columns(), 1);
}

int AnimalSeatsBoardModel::seatCount() const
{
    return int(seats().size());
}

// The selection wins, even if that animal already has a seat. Otherwise it is the first unseated
// one in the layout's order: of 0, 1, 2 with 0 seated, it is 1.
int AnimalSeatsBoardModel::currentAnimal() const
{
    if (m_selected)
        return *m_selected;
    const QList<std::optional<int>> seated = seats();
    for (int animal : animals()) {
        if (!seated.contains(std::optional<int>(animal)))
            return animal;
    }
    return -1;
}

QRectF AnimalSeatsBoardModel::seatRect(int seat, double width, double height) const
{
    return SeatGardenGeometry(int(animals().size()), columns(), width, height).seatRect(seat);
}

double AnimalSeatsBoardModel::stoolHeight(double width, double height) const
{
    return SeatGardenGeometry(int(animals().size()), columns(), width, height).stoolHeight();
}

double AnimalSeatsBoardModel::portraitHeight(double width, double height) const
{
    return SeatGardenGeometry(int(animals().size()), columns(), width, height).portraitHeight();
}

int AnimalSeatsBoardModel::occupant(int seat) const
{
    // A seat number outside the list yields an empty optional and so also −1.
    return seats().value(seat).value_or(-1);
}

QString AnimalSeatsBoardModel::animalName(int animal) const
{
    return SeatLayout::animalNames().value(animal);
}

QString AnimalSeatsBoardModel::portrait(int animal)
{
    static const QStringList portraits{QStringLiteral("SeatsRabbit"), QStringLiteral("SeatsBear"),
                                       QStringLiteral("SeatsFox"),    QStringLiteral("SeatsCat"),
                                       QStringLiteral("SeatsOwl"),    QStringLiteral("SeatsPanda")};
    // An animal outside the list gets an empty name.
    return portraits.value(animal);
}

QString AnimalSeatsBoardModel::seatCaption(int seat) const
{
    const int animal = occupant(seat);
    const QString name = layout() ? layout()->seatLabel(seat) : QString();
    return name + QStringLiteral(" · ") + (animal >= 0 ? animalName(animal) : QStringLiteral("空位"));
}

QString AnimalSeatsBoardModel::seatAccessibleName(int seat) const
{
    const int animal = occupant(seat);
    const QString name = layout() ? layout()->seatLabel(seat) : QString();
    return name + QStringLiteral("，") + (animal >= 0 ? animalName(animal) : QStringLiteral("空位"));
}

// While there is an animal to place, the tap seats it. Once all are seated and none is selected,
// the tap selects the seat's occupant instead, so the next tap on a seat moves it; an empty seat
// clears the selection.
void AnimalSeatsBoardModel::tapSeat(int seat)
{
    const int animal = currentAnimal();
    if (animal < 0) {
        const int seated = occupant(seat);
        setSelected(seated >= 0 ? std::optional<int>(seated) : std::nullopt);
        return;
    }
    seatAnimal(animal, seat);
}

void AnimalSeatsBoardModel::tapAnimal(int animal)
{
    setSelected(animal);
}

bool AnimalSeatsBoardModel::dropAnimal(const QString &text, int seat)
{
    // Checked before toInt, which would also take a number with spaces around it.
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    if (!wholeNumber.match(text).hasMatch())
        return false;
    bool ok = false;
    const int animal = text.toInt(&ok);
    // Digits too many for an int, such as 99999999999, pass the pattern and are stopped by ok.
    if (!ok || !animals().contains(animal))
        return false;
    seatAnimal(animal, seat);
    return true;
}

// The selection is cleared before the move goes out, so whoever handles the move already sees the
// board without one. Whether the seat is free or exists is not checked here.
void AnimalSeatsBoardModel::seatAnimal(int animal, int seat)
{
    setSelected(std::nullopt);
    emit move(LogicMoveValue(LogicMove::seat(animal, seat)));
}

void AnimalSeatsBoardModel::setSelected(std::optional<int> animal)
{
    if (animal == m_selected)
        return;
    m_selected = animal;
    emit selectionChanged();
}

} // namespace kivora
