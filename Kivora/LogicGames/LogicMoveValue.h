#pragma once

#include "KivoraCore/Puzzles/LogicMove.h"

#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

/// One move of the child as QML holds it: the value type `logicMove`, made by the
/// `LogicMoves` singleton and handed unchanged from a board to the page's `play`.
class LogicMoveValue {
    Q_GADGET
    QML_VALUE_TYPE(logicMove)
    Q_PROPERTY(int kind READ kind CONSTANT)
    Q_PROPERTY(int index READ index CONSTANT)
    Q_PROPERTY(int position READ position CONSTANT)
    /// The fruit of a `fruit` move, -1 to empty the slot.
    Q_PROPERTY(int fruit READ fruit CONSTANT)
    Q_PROPERTY(QList<int> cells READ cells CONSTANT)
    Q_PROPERTY(int mark READ mark CONSTANT)

public:
    LogicMoveValue() = default;
    explicit LogicMoveValue(const LogicMove &move) : m_move(move) {}

    const LogicMove &move() const { return m_move; }
    int kind() const { return int(m_move.kind); }
    int index() const { return m_move.index; }
    int position() const { return m_move.position; }
    int fruit() const { return m_move.fruitValue.value_or(-1); }
    QList<int> cells() const { return m_move.cells; }
    int mark() const { return int(m_move.mark); }

private:
    LogicMove m_move;
};

/// Makes the moves the boards and the status panels send (singleton `LogicMoves`); the
/// kinds and marks are named for QML's comparisons.
class LogicMoves : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Kind { Seat, Rotate, Fruit, Weave, CheckSeats, Light, Guess, UndoWeave, Restart };
    Q_ENUM(Kind)
    enum Mark { Blank, Ink, Cross };
    Q_ENUM(Mark)

    using QObject::QObject;

    Q_INVOKABLE static kivora::LogicMoveValue seat(int animal, int position);
    Q_INVOKABLE static kivora::LogicMoveValue rotate(int tile);
    /// `fruit` -1 empties the slot.
    Q_INVOKABLE static kivora::LogicMoveValue fruit(int fruit, int position);
    Q_INVOKABLE static kivora::LogicMoveValue weave(const QList<int> &cells, int mark);
    Q_INVOKABLE static kivora::LogicMoveValue checkSeats();
    Q_INVOKABLE static kivora::LogicMoveValue light();
    Q_INVOKABLE static kivora::LogicMoveValue guess();
    Q_INVOKABLE static kivora::LogicMoveValue undoWeave();
    Q_INVOKABLE static kivora::LogicMoveValue restart();
};

} // namespace kivora
