#pragma once

#include "KivoraCore/BoardGames/BoardRequest.h"
#include "KivoraCore/Foundation/Date.h"

#include <QJsonObject>
#include <QUuid>

#include <optional>
#include <vector>

namespace kivora {

/// One game of five-in-a-row on 15 × 15 points (point = column + 15 × row); black moves first
/// and any unbroken run of five or more stones wins.
struct GomokuGame {
    static constexpr int size = 15;
    static constexpr int pointCount = size * size;

    QUuid id;
    Date created;
    bool guestIsBlack = false;
    /// Points in order; even indices are black's.
    std::vector<int> moves;
    /// The winning run, ordered along its line; empty while nobody has won.
    std::vector<int> winningLine;
    std::optional<BoardRequest> pending;

    bool operator==(const GomokuGame &) const = default;

    static GomokuGame create();

    void apply(bool guest, bool opponentSeated, const Command &command);
    /// "黑方获胜", "白方获胜", "满盘和棋" or none while the game runs.
    std::optional<QString> result() const;
    bool isOver() const { return !winningLine.empty() || int(moves.size()) == pointCount; }
    bool isBlack(bool guest) const { return guest == guestIsBlack; }
    QJsonObject pageState(bool guest, bool opponentSeated) const;
    /// The run of five or more through a just-placed point, or empty.
    std::vector<int> lineThrough(int point) const;

    /// Decoding replays the moves: repeated or off-board points, a move after the end, or a
    /// winning line the moves do not give are refused with GameError.
    static GomokuGame fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

} // namespace kivora
