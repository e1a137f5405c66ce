#pragma once

#include "KivoraCore/BoardGames/BoardRequest.h"
#include "KivoraCore/Foundation/Date.h"
#include "junqi-rules/Side.h"

#include <QJsonObject>
#include <QUuid>

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace kivora {

/// One game of Jungle (animal chess) on 7 columns × 9 rows (cell = column + 7 × row).
/// Only the moves are stored; board, turn, legal moves and result come from replaying them.
struct JungleGame {
    /// Ranks 1 (rat) to 8 (elephant).
    enum class Animal { rat = 1, cat, dog, wolf, leopard, tiger, lion, elephant };
    enum class Terrain { land, river, redDen, blueDen, redTrap, blueTrap };

    struct Beast {
        Side side = Side::red;
        Animal animal = Animal::rat;

        bool operator==(const Beast &) const = default;
        static Beast fromJson(const QJsonValue &value);
        QJsonValue toJson() const;
    };

    struct Move {
        int from = 0;
        int to = 0;

        bool operator==(const Move &) const = default;
        static Move fromJson(const QJsonValue &value);
        QJsonValue toJson() const;
    };

    using Board = std::array<std::optional<Beast>, 63>;
    /// Cell → destinations in direction order, only cells with at least one.
    using LegalMap = std::map<int, std::vector<int>>;

    struct Replay {
        LegalMap legal;
        std::optional<Side> winner;
        std::optional<QString> result;
    };

    QUuid id;
    Date created;
    bool guestIsRed = false;
    std::vector<Move> moves;
    std::optional<BoardRequest> pending;

    bool operator==(const JungleGame &) const = default;

    static JungleGame create();
    static const std::array<Terrain, 63> &terrainMap();
    static const Board &openingBoard();

    /// The destination of a beast on `from` stepping (dc, dr), or none.
    static std::optional<int> destination(int dc, int dr, int from, const Beast &beast, const Board &board);
    static Replay outcome(const Board &board, Side toMove, const std::optional<QString> &drawText);
    Replay replay() const;
    /// The board after every stored move.
    Board board() const;

    void apply(bool guest, bool opponentSeated, const Command &command);
    Side sideOf(bool guest) const { return guest == guestIsRed ? Side::red : Side::blue; }
    QJsonObject pageState(bool guest, bool opponentSeated) const;

    /// Decoding replays the moves; a move that was not legal where it stands is refused with GameError.
    static JungleGame fromJson(const QJsonValue &value);
    QJsonValue toJson() const;
};

constexpr auto jsonRawValues(JungleGame::Animal)
{
    using A = JungleGame::Animal;
    return Json::rawValues<A, qint64>({{A::rat, 1}, {A::cat, 2}, {A::dog, 3}, {A::wolf, 4}, {A::leopard, 5},
                                       {A::tiger, 6}, {A::lion, 7}, {A::elephant, 8}});
}

constexpr auto jsonRawValues(JungleGame::Terrain)
{
    using T = JungleGame::Terrain;
    return Json::rawValues<T>({{T::land, "land"}, {T::river, "river"}, {T::redDen, "redDen"},
                               {T::blueDen, "blueDen"}, {T::redTrap, "redTrap"}, {T::blueTrap, "blueTrap"}});
}

} // namespace kivora
