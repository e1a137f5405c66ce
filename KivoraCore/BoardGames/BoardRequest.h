#pragma once

#include "KivoraCore/Foundation/Json.h"
#include "junqi-rules/Command.h"

#include <optional>

namespace kivora {

/// The open undo or restart request of a chess, xiangqi, Go, Gomoku, Jungle or Reversi game.
struct BoardRequest {
    enum class Kind { undo, restart };

    Kind kind = Kind::undo;
    /// True when the guest seat asked.
    bool guest = false;

    bool operator==(const BoardRequest &) const = default;

    /// Handles "undo", "restart", "answer" and "cancelRequest" for a seat. Returns the request
    /// that was just accepted and must be carried out now, else nothing. Throws GameError and
    /// leaves `pending` unchanged when the command is refused.
    static std::optional<BoardRequest> handle(const Command &command, bool guest, bool canUndo,
                                              std::optional<BoardRequest> &pending);

    /// "undo" or "restart".
    QString kindWord() const;

    static BoardRequest fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

/// Handles a request command for a game record with `moves` and `pending`: an accepted undo
/// takes back the last move, whoever made it; an accepted restart replaces the game by
/// `restarted()`. Throws GameError and changes nothing when the command is refused.
template <class Game, class Restarted>
void applyBoardRequest(Game &game, const Command &command, bool guest, bool canUndo, Restarted &&restarted)
{
    // A refused command throws before `pending` is touched.
    std::optional<BoardRequest> request = game.pending;
    const std::optional<BoardRequest> granted = BoardRequest::handle(command, guest, canUndo, request);
    game.pending = request;
    if (!granted)
        return;
    if (granted->kind == BoardRequest::Kind::undo)
        game.moves.pop_back();
    else
        game = restarted();
}

constexpr auto jsonRawValues(BoardRequest::Kind)
{
    return Json::rawValues<BoardRequest::Kind>({{BoardRequest::Kind::undo, "undo"}, {BoardRequest::Kind::restart, "restart"}});
}

} // namespace kivora
