// The computer's Gomoku stones: a pattern score of runs and open ends, one reply ahead at high.

#include "KivoraCore/BoardGames/ComputerTurn.h"
#include "junqi-rules/RandomSource.h"

#include <algorithm>

namespace kivora {

namespace {

// Grid steps to the centre: 0 at point 112 (column 7, row 7), 14 at a corner. Subtracted from a
// score, it favours the middle when patterns are equal.
int gomokuCentreDistance(int point)
{
    return std::abs(point % 15 - 7) + std::abs(point / 15 - 7);
}

// The side's own gain counts twice and the opponent's gain on the same point once, so completing a
// five (2000000) outranks blocking one (1000000). Colours are 1 and -1, hence the negation.
int gomokuPointScore(int point, int own, const std::vector<int> &board)
{
    return 2 * ComputerTurn::gomokuPattern(point, own, 15, board) + ComputerTurn::gomokuPattern(point, -own, 15, board)
        - gomokuCentreDistance(point);
}

Command gomokuPlace(int point)
{
    Command command;
    command.type = "place";
    command.to = point;
    return command;
}

} // namespace

// Scores `point` as if a stone of `colour` stood there; the cell itself is not read, so run starts
// at 1.
int ComputerTurn::gomokuPattern(int point, int colour, int width, const std::vector<int> &board)
{
    constexpr int lines[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    const int column = point % width;
    const int row = point / width;
    int total = 0;
    for (const auto &line : lines) {
        int run = 1;
        int open = 0;
        for (const int sign : {-1, 1}) {
            int c = column + sign * line[0];
            int r = row + sign * line[1];
            while (c >= 0 && c < width && r >= 0 && r < width && board[r * width + c] == colour) {
                ++run;
                c += sign * line[0];
                r += sign * line[1];
            }
            // The walk has stopped just past the run; the board edge or an opposing stone leaves
            // that end closed.
            if (c >= 0 && c < width && r >= 0 && r < width && board[r * width + c] == 0)
                ++open;
        }
        // Tested before the open ends, since five in a row wins even when closed on both sides.
        if (run >= 5)
            return 1000000;
        // Closed at both ends with fewer than five, the run can never grow to five.
        if (open == 0)
            continue;
        switch (run) {
        case 1: total += open; break;
        case 2: total += open == 2 ? 45 : 8; break;
        case 3: total += open == 2 ? 1000 : 40; break;
        // Only a run of four gets here.
        default: total += open == 2 ? 30000 : 3000; break;
        }
    }
    return total;
}

std::optional<Command> ComputerTurn::gomokuCommand(ComputerDifficulty difficulty, const GomokuGame &game,
                                                   const CancellationToken &cancel)
{
    if (game.moves.empty()) {
        if (difficulty == ComputerDifficulty::low)
            return gomokuPlace(int(JunqiRules::uniformInteger(0, GomokuGame::pointCount - 1)));
        return gomokuPlace(112);
    }
    std::vector<int> board(GomokuGame::pointCount, 0);
    for (size_t index = 0; index < game.moves.size(); ++index)
        board[game.moves[index]] = index % 2 == 0 ? 1 : -1;
    const int own = game.moves.size() % 2 == 0 ? 1 : -1;
    std::vector<int> empty;
    for (int point = 0; point < GomokuGame::pointCount; ++point) {
        if (board[point] == 0)
            empty.push_back(point);
    }
    if (empty.empty())
        return std::nullopt;
    if (difficulty == ComputerDifficulty::low)
        return gomokuPlace(empty[size_t(JunqiRules::uniformInteger(0, int64_t(empty.size()) - 1))]);
    std::vector<std::pair<int, int>> scored;
    for (const int point : empty)
        scored.emplace_back(gomokuPointScore(point, own, board), point);
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // Without a five, four lines give at most 120000 per side, 360000 weighted; a block gives at
    // least 1000000 - 14. Reaching 900000 therefore means this point makes or stops a five, and no
    // look-ahead is needed.
    if (difficulty == ComputerDifficulty::medium || scored.front().first >= 900000)
        return gomokuPlace(scored.front().second);
    std::optional<int> chosen;
    int best = 0;
    const size_t examined = std::min<size_t>(10, scored.size());
    for (size_t index = 0; index < examined; ++index) {
        if (cancel.isCancelled())
            return std::nullopt;
        const auto [score, point] = scored[index];
        board[point] = own;
        int answer = 0;
        // Marks the first reply, because values can be negative: a lone corner gives 3 * 3 - 14 =
        // -5.
        bool any = false;
        for (const int reply : empty) {
            if (reply == point)
                continue;
            // The same weighting seen from the opponent's side, with the candidate stone on the
            // board.
            const int value = 2 * gomokuPattern(reply, -own, 15, board) + gomokuPattern(reply, own, 15, board)
                - gomokuCentreDistance(reply);
            answer = any ? std::max(answer, value) : value;
            any = true;
        }
        // The trial stone must go before the next candidate is tried on the same board.
        board[point] = 0;
        const int value = score - answer;
        // Strictly greater, so a tie keeps the candidate with the better score before replies.
        if (!chosen || value > best) {
            chosen = point;
            best = value;
        }
    }
    return gomokuPlace(*chosen);
}

} // namespace kivora
