#pragma once

#include "KivoraCore/BoardGames/BoardRequest.h"
#include "KivoraCore/Foundation/Date.h"

#include <QJsonObject>
#include <QUuid>

#include <array>
#include <optional>
#include <vector>

namespace kivora {

/// One game of reversi on 8 × 8 squares (point = column + 8 × row). The record keeps each
/// move with the discs it turned; a colour without a legal move passes without a record.
struct ReversiGame {
    enum class Color { black, white };
    using Cells = std::array<std::optional<Color>, 64>;

    struct Move {
        int point = 0;
        Color color = Color::black;
        std::vector<int> flips;

        bool operator==(const Move &) const = default;
        static Move fromJson(const QJsonValue &value);
        QJsonValue toJson() const;
    };

    struct Position {
        Cells cells{};
        /// None when the game is over.
        std::optional<Color> turn;
        /// The points `turn` may play, ascending.
        std::vector<int> legal;
    };

    QUuid id;
    Date created;
    bool guestIsBlack = false;
    std::vector<Move> moves;
    std::optional<BoardRequest> pending;

    bool operator==(const ReversiGame &) const = default;

    static ReversiGame create();
    /// Empty but for white on 27 and 36, black on 28 and 35.
    static Cells opening();
    static Color other(Color color) { return color == Color::black ? Color::white : Color::black; }

    Position position() const;
    /// The discs `color` would turn by playing `point`, direction by direction, nearest first.
    static std::vector<int> flips(int point, Color color, const Cells &cells);
    /// The colour due to move if it can, else the other colour, else none.
    static Position settle(const Cells &cells, Color due);

    void apply(bool guest, bool opponentSeated, const Command &command);
    std::optional<Color> winner() const;
    std::optional<QString> result() const;
    Color colorOf(bool guest) const { return guest == guestIsBlack ? Color::black : Color::white; }
    QJsonObject pageState(bool guest, bool opponentSeated) const;

    /// Decoding replays the moves and checks each one's colour, point and turned discs;
    /// a move the rules do not give is refused with GameError.
    static ReversiGame fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

constexpr auto jsonRawValues(ReversiGame::Color)
{
    return Json::rawValues<ReversiGame::Color>({{ReversiGame::Color::black, "black"}, {ReversiGame::Color::white, "white"}});
}

} // namespace kivora
