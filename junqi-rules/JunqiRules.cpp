/*
 * Answers the rule questions of the game from a fixed graph of 60 positions that is built on first
 * use and then only read. Layouts are made and checked with a side's own index, so one set of
 * limits serves both halves. A move asks destinations whether the step is legal, lets combat
 * settle a meeting and returns the result on a copy of the board. Whose turn it is isn't checked
 * here; the caller must do that.
 */
#include "junqi-rules/JunqiRules.h"

#include "junqi-rules/RandomSource.h"

#include <algorithm>
#include <deque>

namespace kivora::JunqiRules {

namespace {

struct JunqiBoardGraph {
    std::set<int> headquarters{1, 3, 56, 58};
    std::set<int> camps{11, 13, 17, 21, 23, 36, 38, 42, 46, 48};
    std::vector<std::pair<int, int>> edges;
    std::vector<std::pair<int, int>> railways;
    /// Per position, the other ends of its edges and of its railway pairs, in pair order.
    std::vector<std::vector<int>> neighbours = std::vector<std::vector<int>>(60);
    std::vector<std::vector<int>> railNeighbours = std::vector<std::vector<int>>(60);

    JunqiBoardGraph()
    {
        // Each position adds only its right, lower and lower diagonal links, so a pair appears
        // once and with a < b. The railway test below relies on that order.
        for (int row = 0; row < 12; ++row) {
            for (int column = 0; column < 5; ++column) {
                const int a = row * 5 + column;
                if (column != 4)
                    edges.emplace_back(a, a + 1);
                if (row == 11)
                    continue;
                // Between rows 5 and 6 only columns 0, 2 and 4 are linked: 25-30, 27-32 and 29-34.
                if (row != 5 || column % 2 == 0)
                    edges.emplace_back(a, a + 5);
                if (row == 5)
                    continue;
                for (const int d : {-1, 1}) {
                    // A diagonal needs a camp at one end: 5 links to camp 11, while 6 and 12 stay
                    // unlinked.
                    if (column + d >= 0 && column + d <= 4 && (camps.contains(a) || camps.contains(a + 5 + d)))
                        edges.emplace_back(a, a + 5 + d);
                }
            }
        }
        for (const auto &[a, b] : edges) {
            const bool sameRow = a / 5 == b / 5;
            const bool sameColumn = a % 5 == b % 5;
            const int row = a / 5;
            const int column = a % 5;
            // Rails run along rows 1, 5, 6 and 10, down the outer columns between rows 1 and 10,
            // and across the middle at 27-32. The limits on a and b keep out 0-5 and 54-59.
            const bool railway = (sameRow && (row == 1 || row == 5 || row == 6 || row == 10))
                || (sameColumn && (column == 0 || column == 4) && a >= 5 && b <= 54) || (a == 27 && b == 32);
            if (railway)
                railways.emplace_back(a, b);
        }
        for (const auto &[a, b] : edges) {
            neighbours[a].push_back(b);
            neighbours[b].push_back(a);
        }
        for (const auto &[a, b] : railways) {
            railNeighbours[a].push_back(b);
            railNeighbours[b].push_back(a);
        }
    }
};

const JunqiBoardGraph &junqiGraph()
{
    static const JunqiBoardGraph graph; // thread-safe one-time initialisation
    return graph;
}

// The slot is a side's own index, counted from its back row: mines keep to the first two rows, and
// bombs stay off the front row, slots 25 to 29.
bool mayTakeSlot(Kind kind, int slot)
{
    switch (kind) {
    case Kind::flag: return slot == 1 || slot == 3;
    case Kind::mine: return slot < 10;
    case Kind::bomb: return slot < 25;
    default: return true;
    }
}

} // namespace

const std::set<int> &Rules::headquarters() { return junqiGraph().headquarters; }
const std::set<int> &Rules::camps() { return junqiGraph().camps; }
const std::vector<std::pair<int, int>> &Rules::edges() { return junqiGraph().edges; }
const std::vector<std::pair<int, int>> &Rules::railways() { return junqiGraph().railways; }

Board Rules::layout(Side side, bool random)
{
    std::vector<int> slots;
    for (int slot = 0; slot < 30; ++slot) {
        if (!camps().contains(slot))
            slots.push_back(slot);
    }
    Board board;
    // 59 - slot turns the board round, so red's slot 1 is position 58. Camps and headquarters map
    // onto each other under this turn.
    auto positionOf = [side](int slot) { return side == Side::blue ? slot : 59 - slot; };
    // The restricted kinds come first in allKinds. Were others placed before them, slots 1 and 3
    // could fill up and leave the flag no candidate, and candidates[chosen] would read past the
    // end. Without random, the flag takes slot 1 and the mines 0, 2 and 3.
    for (const Kind kind : allKinds) {
        for (int piece = 0; piece < countOf(kind); ++piece) {
            std::vector<int> candidates;
            for (const int slot : slots) {
                if (!board.contains(positionOf(slot)) && mayTakeSlot(kind, slot))
                    candidates.push_back(slot);
            }
            const size_t chosen = random ? size_t(uniformInteger(0, int64_t(candidates.size()) - 1)) : 0;
            board[positionOf(candidates[chosen])] = Piece{side, kind};
        }
    }
    return board;
}

bool Rules::isValidLayout(const Board &board, Side side)
{
    std::map<Kind, int> counts;
    for (const auto &[position, piece] : board) {
        if (piece.side != side)
            continue;
        if (position < 0 || position > 59)
            return false;
        const int own = ownIndex(position, side);
        if (own > 29 || camps().contains(position))
            return false;
        if (piece.kind == Kind::flag && !headquarters().contains(position))
            return false;
        if (piece.kind == Kind::mine && own > 9)
            return false;
        if (piece.kind == Kind::bomb && own >= 25)
            return false;
        ++counts[piece.kind];
    }
    // counts[kind] yields 0 for a kind the board lacks, so a missing piece fails just like an
    // extra one.
    return std::all_of(allKinds.begin(), allKinds.end(), [&](Kind kind) { return counts[kind] == countOf(kind); });
}

std::vector<int> Rules::destinations(const Board &board, int from)
{
    const auto found = board.find(from);
    if (found == board.end())
        return {};
    const Piece mover = found->second;
    if (mover.kind == Kind::flag || mover.kind == Kind::mine || headquarters().contains(from))
        return {};
    const JunqiBoardGraph &graph = junqiGraph();
    auto reachable = [&](int position) {
        const auto occupant = board.find(position);
        if (occupant == board.end())
            return true;
        return occupant->second.side != mover.side && !graph.camps.contains(position);
    };
    std::set<int> targets;
    for (const int next : graph.neighbours[from]) {
        if (reachable(next))
            targets.insert(next);
    }
    struct RailStep {
        int position;
        int step;
        bool first;
    };
    const bool engineer = mover.kind == Kind::engineer;
    std::deque<RailStep> queue{{from, 0, true}};
    std::set<std::pair<int, int>> visited;
    // Breadth-first search along the rails. An ordinary piece picks a direction with its first
    // step and must keep it: from 5 it can run 6, 7, 8, 9 but not turn down to 14, which an
    // engineer can.
    while (!queue.empty()) {
        const RailStep entry = queue.front();
        queue.pop_front();
        for (const int next : graph.railNeighbours[entry.position]) {
            const int delta = next - entry.position;
            if (!engineer && !entry.first && delta != entry.step)
                continue;
            // For ordinary pieces the step is part of the key, since arriving from another
            // direction continues along another line. For an engineer one visit is enough.
            const std::pair<int, int> key{next, engineer ? 0 : delta};
            if (visited.contains(key) || next == from)
                continue;
            visited.insert(key);
            if (reachable(next))
                targets.insert(next);
            // An occupied position ends the line: an enemy there may be a target, but the search
            // doesn't go on through it.
            if (!board.contains(next))
                queue.push_back({next, delta, false});
        }
    }
    // The set yields ascending order, which the binary_search in move needs.
    return std::vector<int>(targets.begin(), targets.end());
}

Rules::Result Rules::combat(Kind attacker, Kind defender)
{
    // This test must come first: a bomb goes down with whatever it meets, even a flag or a mine,
    // which have their own rules below.
    if (attacker == Kind::bomb || defender == Kind::bomb)
        return Result::both;
    if (defender == Kind::flag)
        return Result::win;
    if (defender == Kind::mine)
        return attacker == Kind::engineer ? Result::win : Result::lose;
    if (attacker == defender)
        return Result::both;
    // The enum order is the rank, so a general (10) beats a division (9).
    return int(defender) < int(attacker) ? Result::win : Result::lose;
}

Rules::MoveOutcome Rules::move(const Board &board, int from, int to)
{
    const std::vector<int> legal = destinations(board, from);
    ensure(std::binary_search(legal.begin(), legal.end(), to), "这一步走不到，请选择亮起的位置");
    MoveOutcome outcome{board, Result::move, {}, false};
    const Piece attacker = board.at(from);
    outcome.board.erase(from);
    const auto defender = board.find(to);
    if (defender == board.end()) {
        outcome.board[to] = attacker;
        return outcome;
    }
    outcome.result = combat(attacker.kind, defender->second.kind);
    // Kept apart from the result, because a bomb that hits the flag yields both and still counts
    // as taking it.
    outcome.tookFlag = defender->second.kind == Kind::flag;
    switch (outcome.result) {
    case Result::win:
        outcome.board[to] = attacker;
        outcome.removed = {defender->second};
        break;
    case Result::lose:
        outcome.removed = {attacker};
        break;
    case Result::both:
        outcome.board.erase(to);
        outcome.removed = {attacker, defender->second};
        break;
    case Result::move: break;
    }
    return outcome;
}

std::string Rules::rawValue(Result result)
{
    constexpr const char *names[] = {"move", "win", "lose", "both"};
    return names[int(result)];
}

std::string Rules::title(Result result)
{
    constexpr const char *titles[] = {"行军", "吃掉", "阵亡", "同归于尽"};
    return titles[int(result)];
}

std::string positionLabel(int position)
{
    // Position 27 gives column 2 and row index 5, hence "C6".
    return std::string(1, char('A' + position % 5)) + std::to_string(position / 5 + 1);
}

} // namespace kivora::JunqiRules
