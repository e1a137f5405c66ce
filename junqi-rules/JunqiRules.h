#pragma once

#include "junqi-rules/GameError.h"
#include "junqi-rules/JunqiPiece.h"

#include <set>
#include <utility>
#include <vector>

namespace kivora::JunqiRules {

/// The stateless Junqi rules: the board graph, layouts, legal destinations, combat and moves.
/// Positions are row × 5 + column on 12 rows; blue holds rows 0 to 5, red rows 6 to 11.
struct Rules {
    enum class Result { move, win, lose, both };

    struct MoveOutcome {
        Board board;
        Result result = Result::move;
        /// The pieces this move removed from the board.
        std::vector<Piece> removed;
        /// Whether the defender was a flag.
        bool tookFlag = false;
    };

    static const std::set<int> &headquarters();
    static const std::set<int> &camps();
    /// The 133 adjacency pairs (a < b) in the order the board is built.
    static const std::vector<std::pair<int, int>> &edges();
    /// The 35 railway pairs, in the order of `edges()`.
    static const std::vector<std::pair<int, int>> &railways();

    /// A side's own index of a position: the position for blue, 59 − position for red.
    static int ownIndex(int position, Side side) { return side == Side::blue ? position : 59 - position; }

    /// A board holding exactly the side's 25 pieces: the fixed default layout, or a random one.
    static Board layout(Side side, bool random);
    /// Whether the side's pieces on the board form a legal layout (the other side is ignored).
    static bool isValidLayout(const Board &board, Side side);
    /// Legal destinations of the piece on `from`, ascending; empty when it cannot move.
    static std::vector<int> destinations(const Board &board, int from);
    static Result combat(Kind attacker, Kind defender);
    /// Throws GameError "这一步走不到，请选择亮起的位置" when `to` is not a legal destination.
    static MoveOutcome move(const Board &board, int from, int to);

    /// "move", "win", "lose", "both".
    static std::string rawValue(Result result);
    /// "行军", "吃掉", "阵亡", "同归于尽".
    static std::string title(Result result);
};

/// "A1" for 0 to "E12" for 59: the column letter, then the row number from 1.
std::string positionLabel(int position);

} // namespace kivora::JunqiRules
