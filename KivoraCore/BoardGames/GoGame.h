#pragma once

#include "KivoraCore/BoardGames/BoardRequest.h"
#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Foundation/Date.h"
#include "KivoraCore/Wallet/ComputerDifficulty.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace kivora {



enum class GoBoardSize { nine = 9, thirteen = 13, nineteen = 19 };

constexpr auto jsonRawValues(GoBoardSize)
{
    return Json::rawValues<GoBoardSize, qint64>({{GoBoardSize::nine, 9}, {GoBoardSize::thirteen, 13}, {GoBoardSize::nineteen, 19}});
}

/// One game of Go: captures, no suicide, positional superko; two passes in a row open the
/// review of dead stones, settled by Chinese area counting with 3.75 stones for white.
struct GoGame {
    enum class Stone { black, white };

    struct Move {
        /// Absent for a pass.
        std::optional<int> point;
        /// The points this move emptied, ascending.
        std::vector<int> captures;
        /// True only on the pass that ends the play.
        bool endsPlay = false;

        bool operator==(const Move &) const = default;
        static Move fromJson(const QJsonValue &value);
        QJsonValue toJson() const;
    };

    struct Position {
        int size = 9;
        std::vector<std::optional<Stone>> cells;

        bool operator==(const Position &) const = default;
    };

    struct Review {
        std::set<int> dead;
        std::set<Stone> confirmed;

        bool operator==(const Review &) const = default;
        static Review fromJson(const QJsonValue &value);
        QJsonValue toJson() const;
    };

    struct Score {
        std::vector<int> blackTerritory;
        std::vector<int> whiteTerritory;
        double blackCount = 0;
        double whiteCount = 0;

        QJsonValue toJson() const;
    };

    /// A point's connected region of equal content and the neighbours around it.
    struct Group {
        std::set<int> region;
        std::set<int> border;
    };

    /// What the rules know after the moves so far, kept between moves so that a move costs
    /// the same early and late in a game: the board, and a hash of the empty board and of
    /// the board after every stone (positional superko; a hash that matches is checked
    /// against the boards themselves). It is derived from `moves` and takes no part in
    /// comparing games.
    struct Replay {
        /// How many moves of `moves` it covers, and the last of them.
        size_t moveCount = 0;
        std::optional<Move> last;
        Position board;
        std::uint64_t hash = 0;
        /// Sorted.
        std::vector<std::uint64_t> seen;
        /// The moves as their JSON and as its compact text, which every page state and
        /// stored table carries.
        QJsonArray encodedMoves;
        QByteArray movesText;

        bool operator==(const Replay &) const { return true; }
    };

    QUuid id;
    Date created;
    GoBoardSize size = GoBoardSize::nineteen;
    bool guestIsBlack = false;
    std::vector<Move> moves;
    std::optional<BoardRequest> pending;
    std::optional<Review> review;
    std::optional<Stone> winner;
    std::optional<QString> result;
    Replay replay;

    bool operator==(const GoGame &) const = default;

    static GoGame create(GoBoardSize size);
    static Stone other(Stone stone) { return stone == Stone::black ? Stone::white : Stone::black; }
    int width() const { return int(size); }

    void apply(bool guest, bool opponentSeated, const Command &command);
    QJsonObject pageState(bool guest, bool opponentSeated) const;
    Position position() const;
    Stone stoneOf(bool guest) const { return guest == guestIsBlack ? Stone::black : Stone::white; }
    Stone toMove() const { return moves.size() % 2 == 0 ? Stone::black : Stone::white; }

    /// Puts a stone of `stone` on `point`: the next position and the move record; throws GameError.
    static std::pair<Position, Move> place(Stone stone, int point, const Position &position);
    static Group group(int point, int size, const std::vector<std::optional<Stone>> &cells);
    /// True when the cells equal the empty board or the board after an earlier stone of the game.
    bool repeatsEarlierPosition(const std::vector<std::optional<Stone>> &cells) const;
    /// Chinese area count with the given dead stones removed.
    static Score score(const std::set<int> &dead, const Position &position);

    /// The computer's "place" or "pass" for the side to move; none when cancelled.
    std::optional<Command> computerMove(ComputerDifficulty difficulty, const CancellationToken &cancel = {}) const;
    /// Whether every marked string is in atari and can be taken at once by a legal move.
    bool computerAcceptsDeadStones(const std::set<int> &dead) const;

    /// The move list as compact JSON text, as in the page state.
    QByteArray movesText() const;

    /// Decoding replays the moves with the rules (captures, suicide, superko, the passes that
    /// end play) and checks the review and result; an impossible record is refused with GameError.
    static GoGame fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

private:
    void applyReviewCommand(Stone sender, const Command &command);
    /// Whether `replay` covers `moves` as they are now.
    bool replayIsCurrent() const;
    /// `replay` made to cover `moves`: extended by the moves it lacks, or built again.
    void bringReplayUpToDate();
    /// Records `move`, already checked by the rules, in `moves` and `replay`.
    void record(Move move, const Position &next);
    /// The JSON of `moves`.
    QJsonArray movesJson() const;
    /// The slow check of repeatsEarlierPosition: every earlier board played again.
    bool replaysToEarlierPosition(const std::vector<std::optional<Stone>> &cells) const;
    /// Checks the record as fromJson does; gives the replay of its moves.
    Replay validateRecord() const;
};

constexpr auto jsonRawValues(GoGame::Stone)
{
    return Json::rawValues<GoGame::Stone>({{GoGame::Stone::black, "black"}, {GoGame::Stone::white, "white"}});
}

} // namespace kivora
