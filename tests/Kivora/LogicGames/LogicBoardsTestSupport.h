#pragma once

// Rounds of the logic puzzles made to order for the board tests.

#include "Kivora/LogicGames/LogicMoveValue.h"
#include "Kivora/LogicGames/LogicRoundValue.h"
#include "KivoraCore/Puzzles/LogicRound.h"

#include <QList>
#include <QStringList>

namespace kivora::testing {

/// A fresh round of `kind` at `difficulty` and `level`, with `moves` applied in order.
inline LogicRoundValue logicRound(LogicGameKind kind, ComputerDifficulty difficulty = ComputerDifficulty::low,
                                  int level = 1, const QList<LogicMove> &moves = {})
{
    LogicRound round(kind, difficulty, level);
    for (const LogicMove &move : moves)
        round.apply(move);
    return LogicRoundValue(round);
}

/// A move as short text for comparisons: "seat 3@2", "rotate 5", "fruit 1@0", "fruit -@2",
/// "weave 0,1,2=ink", "guess", "undoWeave"...
inline QString moveText(const LogicMove &move)
{
    using K = LogicMove::Kind;
    static const QStringList marks{QStringLiteral("blank"), QStringLiteral("ink"), QStringLiteral("cross")};
    switch (move.kind) {
    case K::seat:
        return QStringLiteral("seat %1@%2").arg(move.index).arg(move.position);
    case K::rotate:
        return QStringLiteral("rotate %1").arg(move.index);
    case K::fruit:
        return QStringLiteral("fruit %1@%2").arg(move.fruitValue ? QString::number(*move.fruitValue) : QStringLiteral("-")).arg(move.index);
    case K::weave: {
        QStringList cells;
        for (int cell : move.cells)
            cells.append(QString::number(cell));
        return QStringLiteral("weave ") + cells.join(u',') + u'=' + marks.at(int(move.mark));
    }
    case K::checkSeats:
        return QStringLiteral("checkSeats");
    case K::light:
        return QStringLiteral("light");
    case K::guess:
        return QStringLiteral("guess");
    case K::undoWeave:
        return QStringLiteral("undoWeave");
    case K::restart:
        break;
    }
    return QStringLiteral("restart");
}

/// The moves a board sent, in order.
struct SentMoves {
    QList<LogicMove> moves;

    QStringList texts() const
    {
        QStringList result;
        for (const LogicMove &move : moves)
            result.append(moveText(move));
        return result;
    }

    template <class Board>
    explicit SentMoves(Board &board)
    {
        QObject::connect(&board, &Board::move, &board, [this](const LogicMoveValue &move) { moves.append(move.move()); });
    }
};

} // namespace kivora::testing
