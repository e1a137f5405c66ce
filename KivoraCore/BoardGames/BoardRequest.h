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

constexpr auto jsonRawValues(BoardRequest::Kind)
{
    return Json::rawValues<BoardRequest::Kind>({{BoardRequest::Kind::undo, "undo"}, {BoardRequest::Kind::restart, "restart"}});
}

} // namespace kivora
