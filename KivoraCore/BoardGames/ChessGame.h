#pragma once

#include "KivoraCore/BoardGames/BoardRequest.h"
#include "KivoraCore/BoardGames/ChessPosition.h"
#include "KivoraCore/Foundation/Date.h"

#include <QJsonObject>
#include <QUuid>

#include <optional>
#include <vector>

namespace kivora {

/// One game of chess or xiangqi between the host seat and the guest seat: a record of its
/// moves, replayed with the rules of ChessPosition. Results are decided when a move is made.
struct ChessGame {
    ChessVariant variant = ChessVariant::chess;
    QUuid id;
    Date created;
    /// True when the guest plays the first side.
    bool guestFirst = false;
    std::vector<ChessMove> moves;
    std::optional<BoardRequest> pending;
    std::optional<ChessSide> winner;
    std::optional<QString> result;

    bool operator==(const ChessGame &) const = default;

    /// A new game: fresh id, now, host moving first.
    static ChessGame create(ChessVariant variant);

    /// Applies a seat's command; throws GameError and leaves the game unchanged when refused.
    void apply(bool guest, bool opponentSeated, const Command &command);
    /// The position after every stored move.
    ChessPosition replay() const;
    ChessSide sideOf(bool guest) const { return guest == guestFirst ? ChessSide::first : ChessSide::second; }

    /// The result text and winner after the last move, when the game ends there.
    struct Verdict {
        QString text;
        std::optional<ChessSide> winner;
    };
    static std::optional<Verdict> outcome(const ChessPosition &position, const ChessGame &game);
    static std::optional<Verdict> repetitionVerdict(const ChessPosition &position, const ChessGame &game);

    /// The game as one seat's board draws it.
    QJsonObject pageState(bool guest, bool opponentSeated) const;

    /// Decoding replays the moves: a move the rules do not allow, or a stored result the moves
    /// do not give, is refused with GameError.
    static ChessGame fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

private:
    QString illegalMoveMessage() const;
    void validateReplay() const;
};

} // namespace kivora
