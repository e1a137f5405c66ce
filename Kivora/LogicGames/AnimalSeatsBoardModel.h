#pragma once

#include "Kivora/LogicGames/LogicMoveValue.h"
#include "Kivora/LogicGames/LogicRoundValue.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// Where the animal-seats garden of w × h puts its seats: rows of stools under a top
/// inset, seat i framed at its row and column, and the stool and portrait sizes within a
/// seat. Pure geometry.
struct SeatGardenGeometry {
    int columns = 1;
    int rows = 1;
    double topInset = 0;
    double rowHeight = 0;
    double sideInset = 0;
    double seatWidth = 0;

    SeatGardenGeometry(int animals, int columns, double width, double height);

    /// Width to height of the garden: 1.9 for one row, else 1.23.
    static double aspect(int rows) { return rows == 1 ? 1.9 : 1.23; }
    QRectF seatRect(int seat) const;
    /// The stool's height and the portrait's height within a seat.
    double stoolHeight() const;
    double portraitHeight() const;
};

/// The animal-seats board's view state (the selected animal) and what it derives from the
/// round it is given: the animal the next seat tap places, the seat names and captions.
/// Taps and drops become `seat` moves sent through `move`; the board never changes the
/// puzzle. GUI thread.
class AnimalSeatsBoardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::LogicRoundValue round READ round WRITE setRound NOTIFY roundChanged)
    /// The animal chosen last; -1 for none.
    Q_PROPERTY(int selected READ selected NOTIFY selectionChanged)
    /// The animal the next seat tap places; -1 when every animal is seated.
    Q_PROPERTY(int currentAnimal READ currentAnimal NOTIFY selectionChanged)
    Q_PROPERTY(QList<int> animals READ animals NOTIFY roundChanged)
    Q_PROPERTY(int columns READ columns NOTIFY roundChanged)
    Q_PROPERTY(int rows READ rows NOTIFY roundChanged)
    Q_PROPERTY(int seatCount READ seatCount NOTIFY roundChanged)
    Q_PROPERTY(double aspect READ aspect NOTIFY roundChanged)

public:
    explicit AnimalSeatsBoardModel(QObject *parent = nullptr);

    LogicRoundValue round() const { return m_round; }
    void setRound(const LogicRoundValue &round);
    int selected() const { return m_selected.value_or(-1); }
    int currentAnimal() const;
    QList<int> animals() const;
    int columns() const;
    int rows() const;
    int seatCount() const;
    double aspect() const { return SeatGardenGeometry::aspect(rows()); }

    /// Seat i's frame, stool and portrait heights in a garden of `width` × `height`.
    Q_INVOKABLE QRectF seatRect(int seat, double width, double height) const;
    Q_INVOKABLE double stoolHeight(double width, double height) const;
    Q_INVOKABLE double portraitHeight(double width, double height) const;

    /// The animal on seat i; -1 for an empty seat.
    Q_INVOKABLE int occupant(int seat) const;
    Q_INVOKABLE QString animalName(int animal) const;
    /// The portrait's picture name, e.g. "SeatsRabbit".
    Q_INVOKABLE static QString portrait(int animal);
    /// "前排第 1 座 · 兔子", "第 2 座 · 空位".
    Q_INVOKABLE QString seatCaption(int seat) const;
    /// "前排第 1 座，兔子".
    Q_INVOKABLE QString seatAccessibleName(int seat) const;

    Q_INVOKABLE void tapSeat(int seat);
    Q_INVOKABLE void tapAnimal(int animal);
    /// A text dropped on seat i: accepted (and played) only when it is the whole decimal
    /// number of one of the level's animals.
    Q_INVOKABLE bool dropAnimal(const QString &text, int seat);

signals:
    void roundChanged();
    void selectionChanged();
    void move(const kivora::LogicMoveValue &move);

private:
    const SeatLayout *layout() const { return m_round.seatLayout(); }
    QList<std::optional<int>> seats() const;
    void setSelected(std::optional<int> animal);
    void seatAnimal(int animal, int seat);

    LogicRoundValue m_round;
    std::optional<int> m_selected;
};

} // namespace kivora
