#pragma once

// The computer's shared game-tree search for chess, xiangqi, Reversi and Jungle: values are
// seen from one fixed maximising side; `medium` looks 2 plies deep, `high` 3 with the middle
// ply limited to the best children by static evaluation (the beam).

#include "KivoraCore/Foundation/CancellationToken.h"
#include "KivoraCore/Wallet/ComputerDifficulty.h"
#include "junqi-rules/RandomSource.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace kivora::ComputerSearch {

constexpr int infinity = 100000;

/// A game as the search sees it. `Rules` provides, for its Position and Move types:
///   std::vector<Move> moves(const Position &);
///   Position child(const Position &, const Move &);
///   int evaluation(const Position &);   // static value, positive good for the maximiser
///   int terminal(const Position &);     // value of a position without moves
///   bool maximiserToMove(const Position &);
template <class Rules, class Position>
int nodeValue(const Rules &rules, int depth, int beam, int alpha, int beta, const Position &position,
              const CancellationToken &cancel)
{
    const auto moves = rules.moves(position);
    if (moves.empty())
        return rules.terminal(position);
    const bool maximiser = rules.maximiserToMove(position);
    std::vector<std::pair<int, Position>> children;
    children.reserve(moves.size());
    for (const auto &move : moves) {
        Position next = rules.child(position, move);
        const int value = rules.evaluation(next);
        children.emplace_back(value, std::move(next));
    }
    auto better = [maximiser](const auto &a, const auto &b) { return maximiser ? a.first > b.first : a.first < b.first; };
    if (depth <= 1 || cancel.isCancelled())
        return std::min_element(children.begin(), children.end(), better)->first;
    std::stable_sort(children.begin(), children.end(), better);
    int best = maximiser ? -infinity : infinity;
    const size_t searched = std::min(children.size(), size_t(beam));
    for (size_t index = 0; index < searched; ++index) {
        const int value = nodeValue(rules, depth - 1, beam, alpha, beta, children[index].second, cancel);
        if (maximiser) {
            best = std::max(best, value);
            alpha = std::max(alpha, best);
        } else {
            best = std::min(best, value);
            beta = std::min(beta, best);
        }
        if (alpha >= beta || cancel.isCancelled())
            break;
    }
    return best;
}

/// The computer's move at the root: random at `low`, else the first best by the node search.
/// None when there is no legal move or the search was cancelled.
template <class Rules, class Position>
auto chooseMove(const Rules &rules, const Position &position, ComputerDifficulty difficulty, int beam,
                const CancellationToken &cancel) -> std::optional<typename decltype(rules.moves(position))::value_type>
{
    const auto moves = rules.moves(position);
    if (moves.empty())
        return std::nullopt;
    if (difficulty == ComputerDifficulty::low)
        return moves[size_t(JunqiRules::uniformInteger(0, int64_t(moves.size()) - 1))];
    const int depth = difficulty == ComputerDifficulty::medium ? 1 : 2;
    const bool maximiser = rules.maximiserToMove(position);
    std::optional<size_t> chosen;
    int best = 0;
    for (size_t index = 0; index < moves.size(); ++index) {
        if (cancel.isCancelled())
            return std::nullopt;
        const Position next = rules.child(position, moves[index]);
        const int value = maximiser ? nodeValue(rules, depth, beam, chosen ? best : -infinity, infinity, next, cancel)
                                    : nodeValue(rules, depth, beam, -infinity, chosen ? best : infinity, next, cancel);
        if (!chosen || (maximiser ? value > best : value < best)) {
            chosen = index;
            best = value;
        }
    }
    if (cancel.isCancelled())
        return std::nullopt;
    return moves[*chosen];
}

} // namespace kivora::ComputerSearch
