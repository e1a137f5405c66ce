// The computer's Go moves: a one-move heuristic over every legal point, and its answer to the
// dead stones marked in the review.

#include "KivoraCore/BoardGames/GoGame.h"

#include "junqi-rules/GameError.h"
#include "junqi-rules/RandomSource.h"

#include <algorithm>

namespace kivora {

namespace {

// A playable point with its heuristic score; `position` is the board after the stone is placed and
// its captures removed, kept so later checks need not play the move again.
struct GoCandidate {
    int point = 0;
    int score = 0;
    GoGame::Position position;
};

// The border also holds opposing stones, so its empty points alone are counted; being a set, it
// counts a liberty shared by several stones once. `cells` must be the board the string was taken
// from.
int goLibertyCount(const GoGame::Group &string, const std::vector<std::optional<GoGame::Stone>> &cells)
{
    return int(std::count_if(string.border.begin(), string.border.end(), [&](int at) { return !cells[at]; }));
}

// Points are numbered row by row, so the column tests stop a step from wrapping: on a 9-wide board
// point 9 is row 1, column 0, and yields 0, 18 and 10 but not 8.
std::vector<int> goNeighbours(int point, int n)
{
    std::vector<int> around;
    const int row = point / n;
    const int column = point % n;
    if (row > 0) around.push_back(point - n);
    if (row < n - 1) around.push_back(point + n);
    if (column > 0) around.push_back(point - 1);
    if (column < n - 1) around.push_back(point + 1);
    return around;
}

// Empty regions of at most n points bordered only by `own` stones.
std::set<int> goOwnEyePoints(const GoGame::Position &board, GoGame::Stone own)
{
    const int n = board.size;
    std::set<int> eyes;
    std::vector<bool> visited(board.cells.size(), false);
    for (int point = 0; point < n * n; ++point) {
        if (board.cells[point] || visited[point])
            continue;
        const GoGame::Group region = GoGame::group(point, n, board.cells);
        for (const int at : region.region)
            visited[at] = true;
        // An empty board is one region without a border, and all_of over nothing is true, so the
        // border must be tested for emptiness as well.
        const bool onlyOwn = !region.border.empty() && std::all_of(region.border.begin(), region.border.end(),
            [&](int at) { return board.cells[at] == own; });
        if (onlyOwn && int(region.region.size()) <= n)
            eyes.insert(region.region.begin(), region.region.end());
    }
    return eyes;
}

// How much the opponent's best capturing reply on a liberty of the new stone's string costs.
int goWorstThreat(const GoCandidate &candidate, GoGame::Stone own)
{
    const int n = candidate.position.size;
    const GoGame::Group string = GoGame::group(candidate.point, n, candidate.position.cells);
    int worst = 0;
    for (const int liberty : string.border) {
        if (candidate.position.cells[liberty])
            continue;
        try {
            const auto [reply, move] = GoGame::place(GoGame::other(own), liberty, candidate.position);
            // A reply that takes 2 stones costs 160. The extra 20 applies when the new stone
            // survives but its string is down to one liberty.
            int threat = 80 * int(move.captures.size());
            if (reply.cells[candidate.point] == own
                && goLibertyCount(GoGame::group(candidate.point, n, reply.cells), reply.cells) == 1)
                threat += 20;
            worst = std::max(worst, threat);
        } catch (const GameError &) {
        }
    }
    return worst;
}

} // namespace

std::optional<Command> GoGame::computerMove(ComputerDifficulty difficulty, const CancellationToken &cancel) const
{
    const Stone own = toMove();
    const Position board = position();
    const int n = board.size;
    const std::set<int> eyes = goOwnEyePoints(board, own);
    std::vector<GoCandidate> candidates;
    for (int point = 0; point < n * n; ++point) {
        if (board.cells[point])
            continue;
        if (cancel.isCancelled())
            return std::nullopt;
        Position next;
        Move move;
        try {
            std::tie(next, move) = place(own, point, board);
        } catch (const GameError &) {
            continue;
        }
        const int liberties = goLibertyCount(group(point, n, next.cells), next.cells);
        int rescued = 0;
        // A rescue counts if the string had one liberty before the move and the joined string has
        // at least two after it. The largest rescued string counts, not the sum, so a string
        // touching the point twice is not counted twice.
        if (liberties > 1) {
            for (const int neighbour : goNeighbours(point, n)) {
                if (board.cells[neighbour] != own)
                    continue;
                const Group string = group(neighbour, n, board.cells);
                if (goLibertyCount(string, board.cells) == 1)
                    rescued = std::max(rescued, int(string.region.size()));
            }
        }
        // A capturing move is kept whatever its liberties. Others are dropped when they leave
        // their own string with one liberty or fill an own eye without rescuing anything.
        if (move.captures.empty() && (liberties < 2 || (eyes.contains(point) && rescued == 0)))
            continue;
        const int row = point / n;
        const int column = point % n;
        const int edge = std::min({row, column, n - 1 - row, n - 1 - column});
        const auto neighbours = goNeighbours(point, n);
        const int contact = std::any_of(neighbours.begin(), neighbours.end(),
            [&](int at) { return board.cells[at] == other(own); }) ? 5 : 0;
        // Capturing 2 stones beside a remaining opponent, with 3 liberties and `edge` 2, gives 180
        // + 0 + 5 + 2 * (3 - 0) = 191.
        const int score = 90 * int(move.captures.size()) + 70 * rescued + contact
            + 2 * (std::min(liberties, 5) - std::abs(edge - 2));
        candidates.push_back(GoCandidate{point, score, std::move(next)});
    }
    if (difficulty == ComputerDifficulty::low) {
        // Shuffling makes the scores irrelevant at this level: the first candidate that repeats no
        // earlier board is played.
        for (size_t index = candidates.size(); index > 1; --index)
            std::swap(candidates[index - 1], candidates[size_t(JunqiRules::uniformInteger(0, int64_t(index) - 1))]);
    } else {
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const GoCandidate &a, const GoCandidate &b) { return a.score > b.score; });
    }
    std::optional<GoCandidate> kept;
    int keptValue = 0;
    int evaluated = 0;
    for (const GoCandidate &candidate : candidates) {
        if (cancel.isCancelled())
            return std::nullopt;
        // place knows nothing of earlier boards, and apply refuses a repeating move, so it is
        // filtered here; skipped candidates do not count towards the ten evaluated below.
        if (repeatsEarlierPosition(candidate.position.cells))
            continue;
        if (difficulty != ComputerDifficulty::high)
            return Command{"place", {}, {}, {}, candidate.point, {}, {}, {}};
        const int value = candidate.score - goWorstThreat(candidate, own);
        if (!kept || value > keptValue) {
            kept = candidate;
            keptValue = value;
        }
        if (++evaluated == 10)
            break;
    }
    if (kept)
        return Command{"place", {}, {}, {}, kept->point, {}, {}, {}};
    return Command{"pass", {}, {}, {}, {}, {}, {}, {}};
}

// Accepts the marks if each marked string is whole, has exactly one liberty and could be captured
// there by a legal move that repeats no earlier board. Each string is tested on the same final
// board, and an empty set is accepted.
bool GoGame::computerAcceptsDeadStones(const std::set<int> &dead) const
{
    const Position board = position();
    const int n = board.size;
    std::set<int> remaining = dead;
    while (!remaining.empty()) {
        const int point = *remaining.begin();
        if (!board.cells[point])
            return false;
        const Group string = group(point, n, board.cells);
        // std::includes needs sorted ranges: the sets are ordered, and place sorts the captures it
        // returns.
        if (!std::includes(remaining.begin(), remaining.end(), string.region.begin(), string.region.end()))
            return false;
        std::vector<int> liberties;
        for (const int at : string.border) {
            if (!board.cells[at])
                liberties.push_back(at);
        }
        if (liberties.size() != 1)
            return false;
        try {
            const auto [next, move] = place(other(*board.cells[point]), liberties.front(), board);
            if (repeatsEarlierPosition(next.cells))
                return false;
            if (!std::includes(move.captures.begin(), move.captures.end(), string.region.begin(), string.region.end()))
                return false;
        } catch (const GameError &) {
            return false;
        }
        for (const int stone : string.region)
            remaining.erase(stone);
    }
    return true;
}

} // namespace kivora
